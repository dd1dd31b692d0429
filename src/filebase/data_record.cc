#include "filebase/data_record.h"

#include "text/helpers.h"

namespace fbpage {
namespace {

ShortText FieldText(const char* bytes, std::size_t offset, std::size_t width) {
  ShortText field(std::string_view(bytes + offset, width));
  return TakeToken(kEtx, field);
}

}  // namespace

DataRecord DecodeDataRecord(const char* bytes) {
  return DataRecord{FieldText(bytes, DataLayout::kSizeOffset, DataLayout::kSizeWidth),
                    FieldText(bytes, DataLayout::kDescriptionOffset, DataLayout::kDescriptionWidth),
                    bytes[DataLayout::kMarkerOffset]};
}

}  // namespace fbpage
