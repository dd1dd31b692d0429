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

// The count of leading bytes of bytes[0, size) before the first that
// stops(c) is true for, which must be a control byte; passed(c) is told of
// each other control byte on the way (a TAB, say). Sixteen, then eight bytes
// at a time: a group's bytes past `size` are masked off, and marks from
// borrows only run towards later bytes, so the first mark left is exact.
template <typename Stops, typename Passed>
std::size_t ControlRun(const char* bytes, std::size_t size, Stops stops, Passed passed) {
  std::size_t n = 0;
  while (n + kWideGroupSize <= size) {
    const std::size_t first = FirstBelowWide(bytes + n, static_cast<unsigned char>(kSpace));
    n += first;
    if (first == kWideGroupSize) continue;
    if (stops(bytes[n])) return n;
    passed(bytes[n++]);
  }
  while (n < size) {
    std::uint64_t marks = GroupMarksBelow(LoadGroup(bytes + n), static_cast<unsigned char>(kSpace));
    const std::size_t left = size - n;
    if (left < kGroupSize) marks &= (std::uint64_t{1} << (8 * left)) - 1;
    if (marks == 0) {
      n += kGroupSize;
      continue;
    }
    n += FirstMarked(marks);
    if (stops(bytes[n])) return n;
    passed(bytes[n++]);
  }
  return size;
}

// ControlRun for bytes with no slack past `size`: none is loaded there.
template <typename Stops, typename Passed>
std::size_t ControlRunWithin(const char* bytes, std::size_t size, Stops stops, Passed passed) {
  // Groups load at most kScanSlack - 1 bytes past what they scan.
  const std::size_t grouped = size < kScanSlack ? 0 : size - (kScanSlack - 1);
  std::size_t n = ControlRun(bytes, grouped, stops, passed);
  if (n < grouped) return n;
  for (; n < size; ++n) {
    if (static_cast<unsigned char>(bytes[n]) >= static_cast<unsigned char>(kSpace)) continue;
    if (stops(bytes[n])) return n;
    passed(bytes[n]);
  }
  return size;
}

// The count of leading bytes of bytes[0, size) that end no line.
inline std::size_t LineRun(const char* bytes, std::size_t size) {
  return ControlRun(bytes, size, EndsLine, [](char) {});
}

}  // namespace fbpage
