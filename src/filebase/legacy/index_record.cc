#include "filebase/legacy/index_record.h"

#include <algorithm>

#include "text/byte_groups.h"
#include "text/fields.h"

namespace fbpage {

IndexRecord DecodeIndexRecord(const char* bytes) {
  IndexRecord record;
  std::copy_n(bytes + IndexLayout::kNameOffset, IndexLayout::kNameWidth, record.fileName11.begin());
  const auto* offset = reinterpret_cast<const unsigned char*>(bytes + IndexLayout::kDataOffsetOffset);
  record.dataOffset = static_cast<std::uint32_t>(offset[0]) | static_cast<std::uint32_t>(offset[1]) << 8 |
                      static_cast<std::uint32_t>(offset[2]) << 16;
  record.uploadTime = DecodeUploadTime(bytes);
  return record;
}

std::uint32_t DecodeUploadTime(const char* bytes) {
  const auto* time = reinterpret_cast<const unsigned char*>(bytes + IndexLayout::kUploadTimeOffset);
  return static_cast<std::uint32_t>(time[0]) | static_cast<std::uint32_t>(time[1]) << 8 |
         static_cast<std::uint32_t>(time[2]) << 16 | static_cast<std::uint32_t>(time[3]) << 24;
}

ShortText MakeFileName(std::string_view fileName11) {
  constexpr std::size_t kNamePart = 8;
  // The name with its dot, worked on in place: the entry of every file
  // passes through here.
  char dotted[ShortText::kCapacity + 1];
  const std::size_t size = std::min(fileName11.size(), ShortText::kCapacity);
  const std::size_t dot = std::min(size, kNamePart);
  std::copy_n(fileName11.data(), dot, dotted);
  dotted[dot] = '.';
  std::copy_n(fileName11.data() + dot, size - dot, dotted + dot + 1);
  std::string_view name(dotted, std::min(size + 1, ShortText::kCapacity));

  // The bytes before the first space hold no space, so only the rest needs trimming.
  const std::size_t cut = FindByte(name.data(), name.size(), kSpace);
  if (cut == name.size()) return ShortText(name);
  return Compose(name.substr(0, cut), TrimSpaces(name.substr(cut + 1)));
}

}  // namespace fbpage
