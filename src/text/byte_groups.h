// Tests on eight bytes at once, for passing over the long runs of bytes that
// need no attention (text between line ends, text with nothing to escape).
// A test is true when one of the eight bytes matches, and false only when
// none does; of the bytes it marks, only the first is sure to match.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fbpage {

inline constexpr std::size_t kGroupSize = 8;

// A word in memory order and in little-endian order are one and the same
// on little-endian machines; elsewhere the bytes are reversed.
constexpr std::uint64_t LittleEndianOrder(std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) return word;
  std::uint64_t swapped = 0;
  for (std::size_t i = 0; i < sizeof word; ++i) swapped |= ((word >> (8 * i)) & 0xFF) << (8 * (7 - i));
  return swapped;
}

// The eight bytes at `bytes` as one word, the first in the lowest bits, so
// that FirstMarked counts in memory order on any machine.
inline std::uint64_t LoadGroup(const char* bytes) {
  std::uint64_t group;
  std::memcpy(&group, bytes, sizeof group);
  return LittleEndianOrder(group);
}

// Writes a group LoadGroup took back as the eight bytes it came from.
inline void StoreGroup(char* bytes, std::uint64_t group) {
  group = LittleEndianOrder(group);
  std::memcpy(bytes, &group, sizeof group);
}

inline constexpr std::uint64_t kEachByte = 0x0101010101010101u;
inline constexpr std::uint64_t kEachHighBit = 0x8080808080808080u;

// The high bit of each byte of `group` below `limit` (at most 128), read
// unsigned, and perhaps of some bytes above the first of them. With no byte
// below `limit`, subtracting it from every byte borrows nowhere and sets only
// high bits that were set before, which ~group clears. The first byte below
// it gets no borrow and comes out with its high bit set; a borrow it passes on
// may mark a later byte too, so only the first mark is exact.
constexpr std::uint64_t GroupMarksBelow(std::uint64_t group, unsigned char limit) {
  return (group - kEachByte * limit) & ~group & kEachHighBit;
}

// The same marks for the bytes that equal `value`: those bytes become 0.
constexpr std::uint64_t GroupMarksEqual(std::uint64_t group, char value) {
  return GroupMarksBelow(group ^ (kEachByte * static_cast<unsigned char>(value)), 1);
}

// The position of the first byte marked in `marks` (not 0) among the eight
// LoadGroup took: exact, as borrows only run towards later bytes.
constexpr std::size_t FirstMarked(std::uint64_t marks) {
  return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
}

// Sixteen bytes as one vector, which the compiler keeps in one register
// where the machine has them (SSE2, NEON) and splits where it has not.
using WideGroup = std::uint8_t __attribute__((vector_size(16)));
inline constexpr std::size_t kWideGroupSize = sizeof(WideGroup);

inline WideGroup LoadWideGroup(const char* bytes) {
  WideGroup wide;
  std::memcpy(&wide, bytes, sizeof wide);
  return wide;
}

// The position of the first byte a comparison of a wide group marked (all
// bits set), or kWideGroupSize when it marked none.
template <typename Marks>
std::size_t FirstMarkedWide(const Marks& marks) {
  static_assert(sizeof marks == kWideGroupSize);
  std::uint64_t halves[2];
  std::memcpy(halves, &marks, sizeof halves);
  const std::uint64_t first = LittleEndianOrder(halves[0]);
  if (first != 0) return FirstMarked(first);
  const std::uint64_t second = LittleEndianOrder(halves[1]);
  return second != 0 ? kGroupSize + FirstMarked(second) : kWideGroupSize;
}

// The position of the first of the sixteen bytes at `bytes` below `limit`,
// read unsigned, or kWideGroupSize when there is none.
inline std::size_t FirstBelowWide(const char* bytes, unsigned char limit) {
  return FirstMarkedWide(LoadWideGroup(bytes) < limit);
}

// The position of the first byte equal to `value` in bytes[0, size), or
// `size` when there is none. Only those bytes are loaded: a text of eight
// or more ends with its last eight, overlapping bytes already passed, which
// hold no match and so mark nothing.
inline std::size_t FindByte(const char* bytes, std::size_t size, char value) {
  std::size_t n = 0;
  for (; n + kGroupSize <= size; n += kGroupSize) {
    const std::uint64_t marks = GroupMarksEqual(LoadGroup(bytes + n), value);
    if (marks != 0) return n + FirstMarked(marks);
  }
  if (n == size) return size;
  if (size >= kGroupSize) {
    const std::uint64_t marks = GroupMarksEqual(LoadGroup(bytes + size - kGroupSize), value);
    return marks == 0 ? size : size - kGroupSize + FirstMarked(marks);
  }
  while (n < size && bytes[n] != value) ++n;
  return n;
}

}  // namespace fbpage
