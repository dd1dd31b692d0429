/*
 * Pins the 255-byte limit of ShortText: construction, Append, Compose and Insert keep the first
 * 255 bytes of the full result and drop the rest without an error. Many inputs use different
 * letters on either side of the expected cut, so a result that kept the wrong bytes fails even
 * when its size is right.
 */
#include "text/short_text.h"

#include <gtest/gtest.h>

#include <string>

#include "test_text.h"

namespace fbpage {
namespace {

using namespace std::string_literals;

using testing::Text;

TEST(ShortTextTest, AssigningALongerTextKeepsItsFirst255Bytes) {
  std::string source(255, 'a');
  source += std::string(45, 'b');
  const ShortText text(source);
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(Text(text), std::string(255, 'a'));
  EXPECT_TRUE(text.Full());
}

// The `s` literal carries the NUL; a text measured up to its first NUL would have size 1, not 5.
TEST(ShortTextTest, NulAndHighBytesAreOrdinaryBytes) {
  const ShortText text("a\0b\xff\x1a"s);
  EXPECT_EQ(text.size(), 5u);
  EXPECT_EQ(Text(text), "a\0b\xff\x1a"s);
}

struct AppendCase {
  const char* name;
  std::string first;
  std::string second;
  std::string want;
};

class AppendTest : public ::testing::TestWithParam<AppendCase> {};

TEST_P(AppendTest, KeepsAtMost255Bytes) {
  const AppendCase& c = GetParam();
  ShortText text(c.first);
  text.Append(c.second);
  EXPECT_EQ(Text(text), c.want);
  EXPECT_LE(text.size(), 255u);
}

// An append that does not fit is cut and not refused: 254 bytes leave room for one, so of "XYZ"
// just the X is added.
INSTANTIATE_TEST_SUITE_P(
    Rows, AppendTest,
    ::testing::Values(
        AppendCase{"both_fit", "abc", "def", "abcdef"},
        AppendCase{"three_onto_254_keeps_the_first_of_the_three", std::string(254, 'x'), "XYZ",
                   std::string(254, 'x') + "X"},
        AppendCase{"exactly_255_in_all", std::string(250, 'x'), "12345", std::string(250, 'x') + "12345"},
        AppendCase{"onto_a_full_text_changes_nothing", std::string(255, 'x'), "abc", std::string(255, 'x')},
        AppendCase{"a_long_second_text_onto_an_empty_one", "", std::string(300, 'q'), std::string(255, 'q')},
        AppendCase{"nothing_appended", "abc", "", "abc"}),
    testing::RowName());

TEST(ShortTextTest, AppendingOneByteStopsAt255) {
  ShortText text(std::string(254, 'x'));
  text.Append('a');
  text.Append('b');
  EXPECT_EQ(Text(text), std::string(254, 'x') + "a");
}

// The head's 200 bytes and the dash leave 255 - 201 = 54 for the tail's 100.
TEST(ShortTextTest, ComposeCutsTheLineAfterIts255thByte) {
  const std::string head(200, 'h');
  const std::string tail(100, 't');
  const ShortText line = Compose(head, std::string_view("-"), tail);
  EXPECT_EQ(Text(line), head + "-" + std::string(54, 't'));
}

struct InsertCase {
  const char* name;
  std::string base;
  std::size_t at;
  std::string inserted;
  std::string want;
};

class InsertTest : public ::testing::TestWithParam<InsertCase> {};

TEST_P(InsertTest, KeepsTheFirst255BytesOfTheResult) {
  const InsertCase& c = GetParam();
  ShortText text(c.base);
  text.Insert(c.at, c.inserted);
  EXPECT_EQ(Text(text), c.want);
}

// The limit applies after the tail has moved up. In the fourth row 255 + 3 bytes make 258, so
// "def" falls off the end and "bc" stays. In the fifth, inserting at 250 leaves room for 5 of the
// 10 digits, and the five bytes behind them are lost as well.
INSTANTIATE_TEST_SUITE_P(
    Rows, InsertTest,
    ::testing::Values(
        InsertCase{"in_the_middle", "abcdef", 3, "XY", "abcXYdef"},
        InsertCase{"at_the_front", "abc", 0, "XY", "XYabc"},
        InsertCase{"at_the_end", "abc", 3, "XY", "abcXY"},
        InsertCase{"tail_pushed_past_255_is_dropped", std::string(250, 'a') + "bcdef", 100, "XYZ",
                   std::string(100, 'a') + "XYZ" + std::string(150, 'a') + "bc"},
        InsertCase{"inserted_text_itself_cut", std::string(255, 'a'), 250, "0123456789",
                   std::string(250, 'a') + "01234"},
        InsertCase{"into_a_full_text_at_the_front", std::string(254, 'a') + "z", 0, "XY",
                   "XY" + std::string(253, 'a')},
        InsertCase{"dot_into_an_11_byte_name", "README  TXT", 8, ".", "README  .TXT"}),
    testing::RowName());

// Counts past the end are allowed: Truncate(10) on six bytes changes nothing, and RemovePrefix(10)
// on three empties the text.
TEST(ShortTextTest, TruncateAndRemovePrefix) {
  ShortText text("abcdef");
  text.Truncate(10);
  EXPECT_EQ(Text(text), "abcdef");
  text.Truncate(4);
  EXPECT_EQ(Text(text), "abcd");
  text.RemovePrefix(1);
  EXPECT_EQ(Text(text), "bcd");
  text.RemovePrefix(10);
  EXPECT_TRUE(text.empty());
}

}  // namespace
}  // namespace fbpage
