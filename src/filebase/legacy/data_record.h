// A data record: 118 bytes in the .dat file at the offset an index record
// gives. Text fields end at their first ETX or fill their whole width.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/short_text.h"

namespace fbpage {

struct DataLayout {
  static constexpr std::size_t kSizeOffset = 0;  // size in bytes as decimal text
  static constexpr std::size_t kSizeWidth = 9;
  static constexpr std::size_t kDescriptionOffset = 9;  // one-line description
  static constexpr std::size_t kDescriptionWidth = 58;
  static constexpr std::size_t kLineEnd1Offset = 67;  // each field but the flags has a CR LF after it
  static constexpr std::size_t kLineEnd1Width = 2;
  static constexpr std::size_t kUploaderOffset = 69;  // the uploader's name; the BBS reads 25 bytes
  static constexpr std::size_t kUploaderWidth = 30;
  static constexpr std::size_t kLineEnd2Offset = 99;
  static constexpr std::size_t kLineEnd2Width = 2;
  static constexpr std::size_t kDownloadsOffset = 101;  // times downloaded as decimal text
  static constexpr std::size_t kDownloadsWidth = 5;
  static constexpr std::size_t kLineEnd3Offset = 106;
  static constexpr std::size_t kLineEnd3Width = 2;
  static constexpr std::size_t kOpenCountOffset = 108;
  static constexpr std::size_t kOpenCountWidth = 3;
  static constexpr std::size_t kLineEnd4Offset = 111;
  static constexpr std::size_t kLineEnd4Width = 2;
  static constexpr std::size_t kMarkerOffset = 113;  // 0x20 plus flags, see MarksExtended
  static constexpr std::size_t kMarkerWidth = 1;
  static constexpr std::size_t kTailOffset = 114;
  static constexpr std::size_t kTailWidth = 4;
  static constexpr std::size_t kSize = 118;
};
// Each field starts where the one before it ends, and the last ends the record.
static_assert(DataLayout::kSizeOffset == 0);
static_assert(DataLayout::kDescriptionOffset == DataLayout::kSizeOffset + DataLayout::kSizeWidth);
static_assert(DataLayout::kLineEnd1Offset == DataLayout::kDescriptionOffset + DataLayout::kDescriptionWidth);
static_assert(DataLayout::kUploaderOffset == DataLayout::kLineEnd1Offset + DataLayout::kLineEnd1Width);
static_assert(DataLayout::kLineEnd2Offset == DataLayout::kUploaderOffset + DataLayout::kUploaderWidth);
static_assert(DataLayout::kDownloadsOffset == DataLayout::kLineEnd2Offset + DataLayout::kLineEnd2Width);
static_assert(DataLayout::kLineEnd3Offset == DataLayout::kDownloadsOffset + DataLayout::kDownloadsWidth);
static_assert(DataLayout::kOpenCountOffset == DataLayout::kLineEnd3Offset + DataLayout::kLineEnd3Width);
static_assert(DataLayout::kLineEnd4Offset == DataLayout::kOpenCountOffset + DataLayout::kOpenCountWidth);
static_assert(DataLayout::kMarkerOffset == DataLayout::kLineEnd4Offset + DataLayout::kLineEnd4Width);
static_assert(DataLayout::kTailOffset == DataLayout::kMarkerOffset + DataLayout::kMarkerWidth);
static_assert(DataLayout::kSize == DataLayout::kTailOffset + DataLayout::kTailWidth);

// The flags byte is 0x20 plus bit 0 (extended description) and bit 1
// (anonymous upload): the BBS writes " ", "!", "\"" or "#".
inline constexpr char kExtendedMarker = '!';
inline constexpr char kAnonymousExtendedMarker = '#';

// True when the flags byte says the file has an extended description.
constexpr bool MarksExtended(char extMarker) {
  return extMarker == kExtendedMarker || extMarker == kAnonymousExtendedMarker;
}

// True when the flags byte marks an anonymous upload (" and #).
constexpr bool MarksAnonymous(char extMarker) { return extMarker == '"' || extMarker == kAnonymousExtendedMarker; }

// The BBS reads this much of the uploader's field: names are at most 25 bytes.
inline constexpr std::size_t kUploaderRead = 25;

struct DataRecord {
  ShortText sizeText;     // before the first ETX, not trimmed
  ShortText description;  // before the first ETX, not trimmed
  char extMarker;
};

// Decodes the 118 bytes at `bytes`.
DataRecord DecodeDataRecord(const char* bytes);

// What a file's data record says about who uploaded it and how often it was
// downloaded; kept apart from DataRecord, which every page decodes.
struct UploadRecord {
  ShortText uploader;  // empty for an anonymous upload
  std::uint32_t downloads = 0;
};

// The uploader (the first 25 bytes of its field, ended by an ETX, CR or LF;
// never that of an anonymous upload) and the download count (decimal digits
// before the field's first other byte; 0 without any) of the 118 bytes at `bytes`.
UploadRecord DecodeUploadRecord(const char* bytes);

}  // namespace fbpage
