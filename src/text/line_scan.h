// Finding where a line ends in buffered bytes, many bytes at a time. A line
// ends at CR, LF or Ctrl-Z, and at NUL when asked; all four are control
// characters, so groups holding none are passed at once.
//
// The scans load whole groups, so they may look at up to kScanSlack bytes
// past `size`: the caller's buffer must have them, their values unused.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/byte_groups.h"
#include "text/characters.h"

namespace fbpage {

inline constexpr std::size_t kScanSlack = 16;

inline bool EndsLine(char c, bool endAtNul) {
  return c == kCr || c == kLf || c == kCtrlZ || (endAtNul && c == kNul);
}

// The count of leading bytes of bytes[0, size) that end no line, eight at
// a time. A group's bytes past `size` are masked off; marks from borrows
// only run towards later bytes, so the first mark left is exact.
inline std::size_t LineRunInGroups(const char* bytes, std::size_t size, bool endAtNul) {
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
    if (EndsLine(bytes[n], endAtNul)) return n;
    ++n;
  }
  return size;
}

#if defined(__SSE2__)
// The same, sixteen bytes at a time: a byte is a control character when the
// smaller of it and 0x1F is itself.
inline std::size_t LineRunWide(const char* bytes, std::size_t size, bool endAtNul) {
  const __m128i lastControl = _mm_set1_epi8(kSpace - 1);
  std::size_t n = 0;
  while (n < size) {
    const __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + n));
    auto marks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(group, lastControl), group)));
    const std::size_t left = size - n;
    if (left < 16) marks &= (1u << left) - 1;
    if (marks == 0) {
      n += 16;
      continue;
    }
    n += static_cast<std::size_t>(std::countr_zero(marks));
    if (EndsLine(bytes[n], endAtNul)) return n;
    ++n;
  }
  return size;
}
#endif

inline std::size_t LineRun(const char* bytes, std::size_t size, bool endAtNul) {
#if defined(__SSE2__)
  return LineRunWide(bytes, size, endAtNul);
#else
  return LineRunInGroups(bytes, size, endAtNul);
#endif
}

}  // namespace fbpage
