// Tests on eight bytes at once, for passing over the long runs of bytes that
// need no attention (text between line ends, text with nothing to escape).
// Each test may only be used to skip: it is true when one of the eight bytes
// matches, and false only when none does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fbpage {

inline constexpr std::size_t kGroupSize = 8;

// The eight bytes at `bytes` as one word (their order does not matter here).
inline std::uint64_t LoadGroup(const char* bytes) {
  std::uint64_t group;
  std::memcpy(&group, bytes, sizeof group);
  return group;
}

inline constexpr std::uint64_t kEachByte = 0x0101010101010101u;
inline constexpr std::uint64_t kEachHighBit = 0x8080808080808080u;

// True when a byte of `group` is below `limit` (at most 128), read unsigned.
// With no byte below `limit`, subtracting it from every byte borrows nowhere
// and sets only high bits that were set before, which ~group clears. The
// lowest byte below it gets no borrow and comes out with its high bit set.
constexpr bool GroupHasByteBelow(std::uint64_t group, unsigned char limit) {
  return ((group - kEachByte * limit) & ~group & kEachHighBit) != 0;
}

// True when a byte of `group` equals `value`: those bytes become 0.
constexpr bool GroupHasByte(std::uint64_t group, char value) {
  return GroupHasByteBelow(group ^ (kEachByte * static_cast<unsigned char>(value)), 1);
}

}  // namespace fbpage
