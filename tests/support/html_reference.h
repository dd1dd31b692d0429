// What a page makes of a text from the file base, worked out byte by byte:
// the plain rule that the fast escaping in the program is checked against.
#pragma once

#include <string>
#include <string_view>

namespace fbpage::testing {

// The Unicode code point of each CP437 byte 0x01-0xFF, from the glyphs of
// the code page as it is printed (0x01 a smiling face, 0xB0 a light shade).
unsigned Cp437Glyph(unsigned char byte);

// Each of & < > " as its entity; 0x01-0x1F but TAB, and 0x7F-0xFF, as "&#N;"
// with N the code point of its CP437 glyph; NUL dropped; every other byte as
// it is.
std::string HtmlEscapedByteByByte(std::string_view text);

// As HtmlEscapedByteByByte, with each CP437 glyph in UTF-8 in place of its
// reference.
std::string HtmlUtf8ByteByByte(std::string_view text);

}  // namespace fbpage::testing
