// The areas of the benchmark's file base: the largest area a 24-bit data
// offset can address, and ten of a common size.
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

struct Area {
  std::string code;
  std::size_t files;
};

inline std::vector<Area> AllAreas() {
  std::vector<Area> areas{{"LARGE", kLargeAreaFiles}};
  for (std::size_t i = 1; i <= kSmallAreas; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "SMALL%02zu", i);
    areas.push_back({code, kSmallAreaFiles});
  }
  return areas;
}

}  // namespace bench
