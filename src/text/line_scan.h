// Finding where a line ends in buffered bytes, many bytes at a time. A line
// ends at CR, LF or Ctrl-Z; all three are control characters, so groups
// holding none are passed at once.
//
// The scans load whole groups, so they may look at up to kScanSlack bytes
// past `size`: the caller's buffer must have them, their values unused.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/byte_groups.h"
#include "text/characters.h"

namespace fbpage {

inline constexpr std::size_t kScanSlack = kGroupSize;

inline bool EndsLine(char c) { return c == kCr || c == kLf || c == kCtrlZ; }

// The count of leading bytes of bytes[0, size) that end no line, eight at
// a time. A group's bytes past `size` are masked off; marks from borrows
// only run towards later bytes, so the first mark left is exact.
inline std::size_t LineRun(const char* bytes, std::size_t size) {
  std::size_t n = 0;
  while (n < size) {
    std::uint64_t marks = GroupMarksBelow(LoadGroup(bytes + n), static_cast<unsigned char>(kSpace));
    const std::size_t left = size - n;
    if (left < kGroupSize) marks &= (std::uint64_t{1} << (8 * left)) - 1;
    if (marks == 0) {
      n += kGroupSize;
      continue;
    }
    // Other control characters (a TAB, say) are passed one at a time.
    n += FirstMarked(marks);
    if (EndsLine(bytes[n])) return n;
    ++n;
  }
  return size;
}

}  // namespace fbpage
