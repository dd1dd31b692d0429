/*
 * Runs the three trims and TakeToken over tables of rows, each row becoming one test. The trims
 * take a const input, so one text serves all three. TakeToken returns the part before the
 * delimiter and shortens its source to the part after it, so both are checked.
 */
#include "text/fields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "test_text.h"

namespace fbpage {
namespace {

using namespace std::string_literals;

using testing::Text;

struct TrimCase {
  const char* name;
  std::string input;
  std::string left;
  std::string right;
  std::string both;
};

// At 201 bytes this stays under the 255 a ShortText holds, so the trim removes the spaces and not
// the cut.
const std::string kTrailingSpaces = std::string("x").append(200, ' ');

class TrimTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimTest, RemovesOnlySpaces) {
  const TrimCase& c = GetParam();
  const ShortText input(c.input);
  EXPECT_EQ(Text(TrimLeft(input)), c.left);
  EXPECT_EQ(Text(TrimRight(input)), c.right);
  EXPECT_EQ(Text(TrimBoth(input)), c.both);
}

// The `s` suffix matters in the last row: without it the std::string would end at the \0, losing
// the space to be trimmed.
INSTANTIATE_TEST_SUITE_P(
    Rows, TrimTest,
    ::testing::Values(TrimCase{"empty", "", "", "", ""},
                      TrimCase{"only_spaces", "     ", "", "", ""},
                      TrimCase{"spaces_on_both_ends", "  a b  ", "a b  ", "  a b", "a b"},
                      TrimCase{"many_trailing_spaces", kTrailingSpaces, kTrailingSpaces, "x", "x"},
                      TrimCase{"inner_spaces_stay", "a   b", "a   b", "a   b", "a   b"},
                      TrimCase{"tabs_at_the_ends_stay", "\t a \t", "\t a \t", "\t a \t", "\t a \t"},
                      TrimCase{"space_behind_a_tab_goes", " \t ", "\t ", " \t", "\t"},
                      TrimCase{"other_control_bytes_stay", "\r\n\x1a\0 "s, "\r\n\x1a\0 "s, "\r\n\x1a\0"s,
                               "\r\n\x1a\0"s}),
    testing::RowName());

struct TokenCase {
  const char* name;
  char delimiter;
  std::string source;
  std::string token;
  std::string rest;
};

class TakeTokenTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TakeTokenTest, CutsAtTheFirstDelimiter) {
  const TokenCase& c = GetParam();
  ShortText source(c.source);
  const ShortText token = TakeToken(c.delimiter, source);
  EXPECT_EQ(Text(token), c.token);
  EXPECT_EQ(Text(source), c.rest);
}

// Just one delimiter is dropped: "one  two" gives "one" and leaves " two", so a further call would
// return an empty token. An empty rest does not tell a final delimiter from none, as "word " and
// "word" both leave it.
INSTANTIATE_TEST_SUITE_P(
    Rows, TakeTokenTest,
    ::testing::Values(TokenCase{"no_space_gives_all_and_empties_the_source", ' ', "word", "word", ""},
                      TokenCase{"leading_space_gives_empty_token", ' ', " word", "", "word"},
                      TokenCase{"two_spaces_leave_one_before_the_second_word", ' ', "one  two", "one", " two"},
                      TokenCase{"only_the_first_delimiter_counts", ' ', "a b c", "a", "b c"},
                      TokenCase{"delimiter_last", ' ', "word ", "word", ""},
                      TokenCase{"empty_source", ' ', "", "", ""},
                      TokenCase{"tab_is_no_space", ' ', "a\tb c", "a\tb", "c"},
                      TokenCase{"nul_in_the_middle", '\0', "before\0after"s, "before", "after"},
                      TokenCase{"nul_first", '\0', "\0after"s, "", "after"},
                      TokenCase{"no_nul", '\0', "plain text", "plain text", ""},
                      TokenCase{"etx_ends_a_field", '\x03', "1234\x03xyzw", "1234", "xyzw"}),
    testing::RowName());

// The source is cut on construction, before TakeToken sees it: the first 255 of its 257 bytes are
// 'a', so the space is gone and the whole text is the token.
TEST(TakeTokenTest, DelimiterAfterThe255thByteOfTheSourceIsNotSeen) {
  ShortText source(std::string(255, 'a') + " b");
  EXPECT_EQ(TakeToken(' ', source).size(), 255u);
  EXPECT_TRUE(source.empty());
}

}  // namespace
}  // namespace fbpage
