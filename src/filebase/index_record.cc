/*
 * Decodes an index record's name and data offset, and rebuilds a dotted file name from the
 * fixed-width one.
 */
#include "filebase/index_record.h"

#include <algorithm>

#include "text/helpers.h"

namespace fbpage {

IndexRecord DecodeIndexRecord(const char* bytes) {
  IndexRecord record;
  std::copy_n(bytes + IndexLayout::kNameOffset, IndexLayout::kNameWidth, record.fileName11.begin());
  const auto* offset = reinterpret_cast<const unsigned char*>(bytes + IndexLayout::kDataOffsetOffset);
  // Least significant byte first: 0x10, 0x02, 0x01 give 66064. Unsigned bytes keep values from
  // 0x80 up from sign-extending.
  record.dataOffset = static_cast<std::uint32_t>(offset[0]) | static_cast<std::uint32_t>(offset[1]) << 8 |
                      static_cast<std::uint32_t>(offset[2]) << 16;
  return record;
}

ShortText MakeFileName(std::string_view fileName11) {
  constexpr std::size_t kNamePart = 8;
  ShortText name(fileName11);
  name.Insert(kNamePart, ".");
  // "README  TXT" is now "README  .TXT": the token "README" and the trimmed rest ".TXT" join as
  // "README.TXT".
  const ShortText first = TrimBoth(TakeToken(kSpace, name));
  ShortText joined = first;
  joined.Append(TrimBoth(name).view());
  return joined;
}

}  // namespace fbpage
