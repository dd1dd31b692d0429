// The areas of the benchmark's file bases. The main base: the largest
// legacy area a 24-bit data offset can address, the same size again with
// its data records in another order than its index, ten of a common size,
// and current-format areas, one large and ten of the common size. A base
// shaped like a real BBS: 400 areas of 10 to 10,000 files, sizes
// log-uniform, of either format. And one current-format area of a million
// files, written only when asked for.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// 16,777,215 div 118: record 142,178 ends at byte 16,777,122.
constexpr std::size_t kLargeAreaFiles = 16777215 / 118;
constexpr std::size_t kSmallAreas = 10;
constexpr std::size_t kSmallAreaFiles = 10000;
constexpr std::size_t kCurrentLargeAreaFiles = 100000;
constexpr std::size_t kMillionAreaFiles = 1000000;
constexpr std::size_t kRealAreas = 400;
constexpr std::size_t kRealFewest = 10;
constexpr std::size_t kRealMost = 10000;

enum class Format {
  kLegacy,   // .ixb, .dat, .exb
  kCurrent,  // .shd, .sid, .sdt
};

enum class Layout {
  kInOrder,   // file i of the index has data record i and .exb block i
  kShuffled,  // the index in name order, each file in a slot of a fixed shuffle
};

struct Area {
  std::string code;
  std::size_t files;
  Format format = Format::kLegacy;
  Layout layout = Layout::kInOrder;
};

// splitmix64: the same numbers on every platform and library.
struct Random {
  std::uint64_t state;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number from `low` to `high`, both included.
  std::size_t Between(std::size_t low, std::size_t high) { return low + Next() % (high - low + 1); }
};

inline std::string Code(const char* stem, std::size_t i) {
  char code[16];
  std::snprintf(code, sizeof code, "%s%02zu", stem, i);
  return code;
}

// In the order make_filebase writes them: an area added at the end leaves
// the bytes of every area before it as they were.
inline std::vector<Area> AllAreas() {
  std::vector<Area> areas{{"LARGE", kLargeAreaFiles}};
  for (std::size_t i = 1; i <= kSmallAreas; ++i) areas.push_back({Code("SMALL", i), kSmallAreaFiles});
  // A directory sorted by name keeps its data records in upload and
  // slot-reuse order, so a reader following the index jumps about the .dat.
  areas.push_back({"SHUFFLED", kLargeAreaFiles, Format::kLegacy, Layout::kShuffled});

  // Current-format bases keep their index in upload order; a reader sorts it.
  areas.push_back({"CURLARGE", kCurrentLargeAreaFiles, Format::kCurrent});
  for (std::size_t i = 1; i <= kSmallAreas; ++i) areas.push_back({Code("CUR", i), kSmallAreaFiles, Format::kCurrent});
  return areas;
}

// A BBS's areas: sizes from 10 to 10,000 files, log-uniform, each area of
// either format, from a seed of their own.
inline std::vector<Area> RealAreas() {
  Random random{0x7265616c626273ull};
  std::vector<Area> areas;
  const double span = std::log(static_cast<double>(kRealMost) / kRealFewest);
  for (std::size_t i = 1; i <= kRealAreas; ++i) {
    const double unit = static_cast<double>(random.Next() >> 11) / static_cast<double>(1ull << 53);
    const auto files = static_cast<std::size_t>(std::lround(kRealFewest * std::exp(span * unit)));
    const Format format = random.Between(0, 1) == 0 ? Format::kLegacy : Format::kCurrent;
    areas.push_back({Code("AREA", i), files, format});
  }
  return areas;
}

inline std::vector<Area> MillionAreas() { return {{"CURMILLION", kMillionAreaFiles, Format::kCurrent}}; }

}  // namespace bench
