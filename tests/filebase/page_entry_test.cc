#include "filebase/page_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fbpage {
namespace {

// Lines of every length a reader may hand over, packed one after another
// and taken back in order: empty, one byte, 255, and longer ones cut after
// their 255th byte.
TEST(ExtendedLinesTest, PackedLinesComeBackInOrderCutAfter255Bytes) {
  const std::string controls("\r\0x", 3);
  const std::vector<std::string> lines = {"", "a", std::string(255, 'b'), std::string(300, 'c'), controls};
  std::string packed(lines.size() * (1 + ShortText::kCapacity), '#');
  std::size_t used = 0;
  for (const std::string& line : lines) used += PackLine(packed.data() + used, line);
  EXPECT_EQ(used, 1 + 2 + 256 + 256 + 4);

  ExtendedLines taken{std::string_view(packed.data(), used)};
  std::vector<std::string> back;
  for (std::string_view line; TakeLine(taken, line);) back.emplace_back(line);
  EXPECT_EQ(back, (std::vector<std::string>{"", "a", std::string(255, 'b'), std::string(255, 'c'), controls}));
  EXPECT_TRUE(taken.empty());
}

TEST(ExtendedLinesTest, NoLinesIsEmpty) {
  ExtendedLines none;
  std::string_view line = "left alone";
  EXPECT_TRUE(none.empty());
  EXPECT_FALSE(TakeLine(none, line));
  EXPECT_EQ(line, "left alone");
}

}  // namespace
}  // namespace fbpage
