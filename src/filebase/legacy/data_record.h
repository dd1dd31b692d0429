// A data record: 118 bytes in the .dat file at the offset an index record
// gives. Text fields end at their first ETX or fill their whole width.
#pragma once

#include <cstddef>

#include "text/short_text.h"

namespace fbpage {

struct DataLayout {
  static constexpr std::size_t kSizeOffset = 0;  // size in bytes as decimal text
  static constexpr std::size_t kSizeWidth = 9;
  static constexpr std::size_t kDescriptionOffset = 9;  // one-line description
  static constexpr std::size_t kDescriptionWidth = 58;
  static constexpr std::size_t kUnreadOffset = 67;
  static constexpr std::size_t kUnreadWidth = 46;
  static constexpr std::size_t kMarkerOffset = 113;  // 0x20 plus flags, see MarksExtended
  static constexpr std::size_t kMarkerWidth = 1;
  static constexpr std::size_t kTailOffset = 114;
  static constexpr std::size_t kTailWidth = 4;
  static constexpr std::size_t kSize = 118;
};
// Each field starts where the one before it ends, and the last ends the record.
static_assert(DataLayout::kSizeOffset == 0);
static_assert(DataLayout::kDescriptionOffset == DataLayout::kSizeOffset + DataLayout::kSizeWidth);
static_assert(DataLayout::kUnreadOffset == DataLayout::kDescriptionOffset + DataLayout::kDescriptionWidth);
static_assert(DataLayout::kMarkerOffset == DataLayout::kUnreadOffset + DataLayout::kUnreadWidth);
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

struct DataRecord {
  ShortText sizeText;     // before the first ETX, not trimmed
  ShortText description;  // before the first ETX, not trimmed
  char extMarker;
};

// Decodes the 118 bytes at `bytes`.
DataRecord DecodeDataRecord(const char* bytes);

}  // namespace fbpage
