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

UploadRecord DecodeUploadRecord(const char* bytes) {
  UploadRecord record;
  if (!MarksAnonymous(bytes[DataLayout::kMarkerOffset])) {
    // The name ends at its first ETX, CR or LF. A plain scan: a search for
    // any of three bytes costs a call a byte, on every file of the area.
    const char* name = bytes + DataLayout::kUploaderOffset;
    std::size_t length = 0;
    while (length < kUploaderRead && name[length] != kEtx && name[length] != '\r' && name[length] != '\n') ++length;
    record.uploader.Assign(std::string_view(name, length));
  }
  // At most five digits: the count of a 16-bit counter, up to 65535.
  for (std::size_t i = 0; i < DataLayout::kDownloadsWidth; ++i) {
    const char c = bytes[DataLayout::kDownloadsOffset + i];
    if (c < '0' || c > '9') break;
    record.downloads = record.downloads * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return record;
}

}  // namespace fbpage
