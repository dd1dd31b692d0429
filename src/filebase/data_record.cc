/*
 * Decodes a fixed-layout record into two text fields and a marker byte, relying on the caller for
 * a buffer that reaches every offset read.
 */
#include "filebase/data_record.h"

#include <algorithm>
#include <string_view>

#include "text/helpers.h"

namespace fbpage {
namespace {

ShortText FieldText(const char* bytes, std::size_t offset, std::size_t width) {
  const std::string_view field(bytes + offset, std::min(width, ShortText::kCapacity));
  // Without an ETX, find gives npos and substr keeps the whole field.
  return ShortText(field.substr(0, field.find(kEtx)));
}

}  // namespace

DataRecord DecodeDataRecord(const char* bytes) {
  return DataRecord{FieldText(bytes, DataLayout::kSizeOffset, DataLayout::kSizeWidth),
                    FieldText(bytes, DataLayout::kDescriptionOffset, DataLayout::kDescriptionWidth),
                    bytes[DataLayout::kMarkerOffset]};
}

}  // namespace fbpage
