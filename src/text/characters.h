// The character values the file formats and the console name.
#pragma once

namespace fbpage {

inline constexpr char kSpace = 0x20;
inline constexpr char kCr = 0x0D;
inline constexpr char kLf = 0x0A;
inline constexpr char kCtrlZ = 0x1A;
inline constexpr char kEtx = 0x03;
inline constexpr char kNul = 0x00;

}  // namespace fbpage
