#include "platform/worker_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace fbpage::platform {
namespace {

struct SortCase {
  const char* name;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> items;
};

std::vector<std::pair<std::uint32_t, std::uint32_t>> Items(std::size_t count, std::uint32_t keys, bool sorted) {
  std::mt19937 random(7);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> items;
  for (std::uint32_t i = 0; i < count; ++i) items.emplace_back(keys == 0 ? 0 : random() % keys, i);
  if (sorted) std::sort(items.begin(), items.end());
  return items;
}

// Many items on threads, few here; keys all different, few, all the same;
// in order already and reversed: the order std::sort gives, ties by the
// second part.
TEST(SortOnThreadsTest, SortsAsStdSortDoes) {
  std::vector<SortCase> cases = {
      {"random", Items(200000, 0xFFFFFFFF, false)},  {"few keys", Items(100000, 3, false)},
      {"one key", Items(100000, 0, false)},          {"sorted", Items(100000, 1000, true)},
      {"few items", Items(500, 0xFFFFFFFF, false)},  {"none", {}},
  };
  auto reversed = Items(100000, 50000, true);
  std::reverse(reversed.begin(), reversed.end());
  cases.push_back({"reversed", reversed});
  for (SortCase& c : cases) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> want = c.items;
    std::sort(want.begin(), want.end());
    for (const int depth : {1, 2, 3}) {
      std::vector<std::pair<std::uint32_t, std::uint32_t>> got = c.items;
      SortOnThreads(got.begin(), got.end(), [](const auto& a, const auto& b) { return a < b; }, depth);
      EXPECT_TRUE(got == want) << c.name << " at depth " << depth;
    }
  }
}

}  // namespace
}  // namespace fbpage::platform
