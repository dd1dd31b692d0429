#include "filebase/display_codes.h"

#include <algorithm>

#include "text/byte_groups.h"

namespace fbpage {
namespace {

bool InRange(char c, unsigned char low, unsigned char high) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= low && byte <= high;
}

// The end of the ANSI sequence whose "[" stands at `open`.
std::size_t SequenceEnd(std::string_view text, std::size_t open) {
  std::size_t at = open + 1;
  while (at < text.size() && InRange(text[at], 0x30, 0x3F)) ++at;  // parameters
  while (at < text.size() && InRange(text[at], 0x20, 0x2F)) ++at;  // intermediates
  if (at < text.size() && InRange(text[at], 0x40, 0x7E)) ++at;     // the final byte
  return at;
}

// The position of the first Ctrl-A or ESC, or text.size(). Descriptions
// mostly hold neither, so groups of eight without a control byte pass at once.
std::size_t FirstCode(std::string_view text) {
  const auto isCode = [&](std::size_t at) { return StartsDisplayCode(text[at]); };
  std::size_t at = 0;
  while (at + kGroupSize <= text.size()) {
    if (GroupMarksBelow(LoadGroup(text.data() + at), static_cast<unsigned char>(kEsc) + 1) == 0) {
      at += kGroupSize;
      continue;
    }
    for (const std::size_t end = at + kGroupSize; at < end; ++at) {
      if (isCode(at)) return at;
    }
  }
  while (at < text.size() && !isCode(at)) ++at;
  return at;
}

}  // namespace

std::size_t PutWithoutDisplayCodes(char* out, std::string_view text) {
  std::size_t used = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t code = at + FirstCode(text.substr(at));
    CopyShort(out + used, text.data() + at, code - at);
    used += code - at;
    if (code == text.size()) break;
    if (text[code] == kCtrlA) {
      at = code + 2;  // past the end when the Ctrl-A is the last byte
    } else if (code + 1 < text.size() && text[code + 1] == '[') {
      at = SequenceEnd(text, code + 1);
    } else {
      at = code + 1;
    }
  }
  return used;
}

std::size_t PackLineWithoutDisplayCodes(char* packed, std::string_view line) {
  line = line.substr(0, ShortText::kCapacity);
  const std::size_t length = PutWithoutDisplayCodes(packed + 1, line);
  packed[0] = static_cast<char>(static_cast<unsigned char>(length));
  return 1 + length;
}

ShortText WithoutDisplayCodes(std::string_view text) {
  text = text.substr(0, ShortText::kCapacity);
  if (FirstCode(text) == text.size()) return ShortText(text);
  char kept[ShortText::kCapacity];
  return ShortText(std::string_view(kept, PutWithoutDisplayCodes(kept, text)));
}

}  // namespace fbpage
