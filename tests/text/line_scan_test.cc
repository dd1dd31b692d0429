#include "text/line_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace fbpage {
namespace {

std::size_t RunByteByByte(const std::string& bytes, std::size_t size) {
  std::size_t n = 0;
  while (n < size && !EndsLine(bytes[n])) ++n;
  return n;
}

// The scan of eight bytes at a time agrees with a byte-by-byte search: each
// line end (and a NUL, which ends none) at every position among other
// control characters and near misses, at lengths on both sides of whole
// groups, with bytes past the length that must not be seen.
TEST(LineScanTest, ScansAgreeWithASearchAtEveryPositionAndLength) {
  const std::string fillers = "ab\t\x1b \x7f\x80\xff\x1f\x0b\x21";
  {
    for (const char end : {kCr, kLf, kCtrlZ, kNul}) {
      for (std::size_t size = 0; size <= 40; ++size) {
        for (std::size_t at = 0; at <= size; ++at) {
          std::string bytes;
          for (std::size_t i = 0; i < size; ++i) bytes += fillers[(i * 7 + at) % fillers.size()];
          if (at < size) bytes[at] = end;
          // A plain byte, then line ends: a scan that looked past the
          // length would stop after it.
          bytes += 'x' + std::string(kScanSlack - 1, kCr);
          const std::size_t want = RunByteByByte(bytes, size);
          ASSERT_EQ(LineRun(bytes.data(), size), want) << "size " << size << " at " << at << " end " << +end;
        }
      }
    }
  }
}

}  // namespace
}  // namespace fbpage
