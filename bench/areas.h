// The areas of the benchmark's file base: the largest legacy area a 24-bit
// data offset can address, the same size again with its data records in
// another order than its index, ten of a common size, and current-format
// areas, one large and ten of the common size.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// 16,777,215 div 118: record 142,178 ends at byte 16,777,122.
constexpr std::size_t kLargeAreaFiles = 16777215 / 118;
constexpr std::size_t kSmallAreas = 10;
constexpr std::size_t kSmallAreaFiles = 10000;
constexpr std::size_t kCurrentLargeAreaFiles = 100000;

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

// In the order make_filebase writes them: an area added at the end leaves
// the bytes of every area before it as they were.
inline std::vector<Area> AllAreas() {
  std::vector<Area> areas{{"LARGE", kLargeAreaFiles}};
  for (std::size_t i = 1; i <= kSmallAreas; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "SMALL%02zu", i);
    areas.push_back({code, kSmallAreaFiles});
  }
  // A directory sorted by name keeps its data records in upload and
  // slot-reuse order, so a reader following the index jumps about the .dat.
  areas.push_back({"SHUFFLED", kLargeAreaFiles, Format::kLegacy, Layout::kShuffled});

  // Current-format bases keep their index in upload order; a reader sorts it.
  areas.push_back({"CURLARGE", kCurrentLargeAreaFiles, Format::kCurrent});
  for (std::size_t i = 1; i <= kSmallAreas; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "CUR%02zu", i);
    areas.push_back({code, kSmallAreaFiles, Format::kCurrent});
  }
  return areas;
}

}  // namespace bench
