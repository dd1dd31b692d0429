// Code page 437, the BBS's character set: what each byte of a file base
// text shows on the BBS's screens, as a Unicode code point.
#pragma once

#include <cstdint>

namespace fbpage {

// The code point of byte `c`: the glyphs of the standard table, the
// control bytes included (0x01 a smiling face, 0x7F a house); 0 for NUL.
std::uint16_t Cp437CodePoint(unsigned char c);

}  // namespace fbpage
