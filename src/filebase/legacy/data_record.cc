/*
 * Cuts two text fields out of a fixed-width record and copies its flags byte as it stands, for
 * MarksExtended to judge.
 */
#include "filebase/legacy/data_record.h"

#include <algorithm>
#include <string_view>

#include "text/byte_groups.h"
#include "text/characters.h"

namespace fbpage {
namespace {

ShortText FieldText(const char* bytes, std::size_t offset, std::size_t width) {
  const std::size_t size = std::min(width, ShortText::kCapacity);
  // FindByte's result serves as the text's length: a size field of "1234" and then ETX gives
  // "1234".
  return ShortText(std::string_view(bytes + offset, FindByte(bytes + offset, size, kEtx)));
}

}  // namespace

DataRecord DecodeDataRecord(const char* bytes) {
  return DataRecord{FieldText(bytes, DataLayout::kSizeOffset, DataLayout::kSizeWidth),
                    FieldText(bytes, DataLayout::kDescriptionOffset, DataLayout::kDescriptionWidth),
                    bytes[DataLayout::kMarkerOffset]};
}

}  // namespace fbpage
