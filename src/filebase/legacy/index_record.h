// An index record: the .ixb file is a plain run of 22-byte records, one per
// file of the area, in listing order. Integers are little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/short_text.h"

namespace fbpage {

struct IndexLayout {
  static constexpr std::size_t kNameOffset = 0;        // 8.3 name without its dot, space padded
  static constexpr std::size_t kNameWidth = 11;
  static constexpr std::size_t kDataOffsetOffset = 11;  // 24-bit offset of the data record
  static constexpr std::size_t kDataOffsetWidth = 3;
  static constexpr std::size_t kUploadTimeOffset = 14;  // seconds since 1970 UTC
  static constexpr std::size_t kUploadTimeWidth = 4;
  static constexpr std::size_t kLastDownloadOffset = 18;  // 0: never downloaded
  static constexpr std::size_t kLastDownloadWidth = 4;
  static constexpr std::size_t kSize = 22;
};
// Each field starts where the one before it ends, and the last ends the record.
static_assert(IndexLayout::kNameOffset == 0);
static_assert(IndexLayout::kDataOffsetOffset == IndexLayout::kNameOffset + IndexLayout::kNameWidth);
static_assert(IndexLayout::kUploadTimeOffset == IndexLayout::kDataOffsetOffset + IndexLayout::kDataOffsetWidth);
static_assert(IndexLayout::kLastDownloadOffset == IndexLayout::kUploadTimeOffset + IndexLayout::kUploadTimeWidth);
static_assert(IndexLayout::kSize == IndexLayout::kLastDownloadOffset + IndexLayout::kLastDownloadWidth);

struct IndexRecord {
  std::array<char, IndexLayout::kNameWidth> fileName11;
  std::uint32_t dataOffset;  // 0 to 16777215
  std::uint32_t uploadTime;  // 0: not known
};

// The upload time of the 22-byte record at `bytes`: 32 bits, little-endian,
// read unsigned so that a time past 2038 stays a date.
std::uint32_t DecodeUploadTime(const char* bytes);

// Decodes the 22 bytes at `bytes`.
IndexRecord DecodeIndexRecord(const char* bytes);

// The dotted name: a dot before the extension part, cut at the first space
// that remains, both pieces trimmed and joined ("MY FILE TXT" gives
// "MYFILE .TXT", "NOEXT      " gives "NOEXT.").
ShortText MakeFileName(std::string_view fileName11);

}  // namespace fbpage
