// The BBS's display codes in description texts: Ctrl-A attribute codes
// (0x01 and the byte after it) and ANSI sequences (ESC "[" ...). They colour
// the BBS's own screens and are no text of a page.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/short_text.h"

namespace fbpage {

inline constexpr char kCtrlA = 0x01;
inline constexpr char kEsc = 0x1B;

// True for the bytes a display code begins with.
inline bool StartsDisplayCode(char c) { return c == kCtrlA || c == kEsc; }

// Writes `text` to `out` (room for text.size() bytes) without its codes,
// taken left to right: 0x01 with the byte after it (a last lone 0x01 alone);
// ESC "[", bytes 0x30-0x3F, bytes 0x20-0x2F, then one byte 0x40-0x7E (to
// the end when the text ends first; any other byte there ends the sequence
// and stays); an ESC without "[" alone. Gives the count of bytes written.
std::size_t PutWithoutDisplayCodes(char* out, std::string_view text);

// The same for a text of at most 255 bytes, as a description is read.
ShortText WithoutDisplayCodes(std::string_view text);

// PackLine (filebase/page_entry.h) of `line` without its codes, put straight
// into the packed lines: at most 1 + 255 bytes used.
std::size_t PackLineWithoutDisplayCodes(char* packed, std::string_view line);

}  // namespace fbpage
