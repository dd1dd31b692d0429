/*
 * Checks three conversions by table: grouping a text's characters by threes, writing a 64-bit
 * integer in decimal, and reading a 32-bit integer from text. Grouping goes by position and not by
 * what the characters are, so a sign is grouped along with the digits. Reading answers bad or
 * out-of-range text with 0, which a caller cannot tell from a real zero.
 */
#include "text/numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "test_text.h"

namespace fbpage {
namespace {

using namespace std::string_literals;

using testing::Text;

// `name` goes through RowName into the test's name, so within a table it must be unique and hold
// just letters, digits and underscores.
struct GroupCase {
  const char* name;
  std::string input;
  std::string want;
};

class GroupThousandsTest : public ::testing::TestWithParam<GroupCase> {};

TEST_P(GroupThousandsTest, CommaEveryThreeCharactersFromTheRight) {
  EXPECT_EQ(Text(GroupThousands(ShortText(GetParam().input))), GetParam().want);
}

// Groups are counted from the right over all characters: "-123456" has seven, so commas fall after
// the first and fourth, giving "-,123,456".
INSTANTIATE_TEST_SUITE_P(Rows, GroupThousandsTest,
                         ::testing::Values(GroupCase{"empty", "", ""}, GroupCase{"one", "1", "1"},
                                           GroupCase{"two", "12", "12"}, GroupCase{"three", "123", "123"},
                                           GroupCase{"four", "1234", "1,234"},
                                           GroupCase{"five", "12345", "12,345"},
                                           GroupCase{"six", "123456", "123,456"},
                                           GroupCase{"seven", "1234567", "1,234,567"},
                                           GroupCase{"ten", "1234567890", "1,234,567,890"},
                                           GroupCase{"sign_counts_like_a_digit", "-123456", "-,123,456"},
                                           GroupCase{"any_character_counts", "ab cdef", "a,b c,def"}),
                         testing::RowName());

TEST(GroupThousandsTest, ResultIsCutAt255) {
  // 200 characters give 66 commas: 266 in all.
  const ShortText grouped = GroupThousands(ShortText(std::string(200, '9')));
  // The front is kept and the last 11 characters go. As 200 is 66 * 3 + 2, the first group has two
  // digits.
  EXPECT_EQ(grouped.size(), 255u);
  EXPECT_EQ(Text(grouped).substr(0, 6), "99,999");
}

struct LongCase {
  const char* name;
  std::int64_t value;
  std::string want;
};

class LongToTextTest : public ::testing::TestWithParam<LongCase> {};

TEST_P(LongToTextTest, ShortestDecimalForm) { EXPECT_EQ(Text(LongToText(GetParam().value)), GetParam().want); }

// The smallest values have no positive counterpart of the same width, so a conversion that negates
// first would overflow on them. The 64-bit one comes from numeric_limits because
// 9223372036854775808 does not fit a signed 64-bit literal to put a minus before.
INSTANTIATE_TEST_SUITE_P(
    Rows, LongToTextTest,
    ::testing::Values(LongCase{"zero", 0, "0"}, LongCase{"seven", 7, "7"}, LongCase{"ten", 10, "10"},
                      LongCase{"minus_seven", -7, "-7"}, LongCase{"minus_ten", -10, "-10"},
                      LongCase{"largest_32_bit", 2147483647, "2147483647"},
                      LongCase{"smallest_32_bit", -2147483648LL, "-2147483648"},
                      LongCase{"past_32_bits", 4294967296LL, "4294967296"},
                      LongCase{"largest_64_bit", std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
                      LongCase{"smallest_64_bit", std::numeric_limits<std::int64_t>::min(),
                               "-9223372036854775808"}),
    testing::RowName());

struct NumberCase {
  const char* name;
  std::string text;
  std::int32_t want;
};

class TextToLongTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(TextToLongTest, WholeTextIsANumberOrGivesZero) {
  EXPECT_EQ(TextToLong(ShortText(GetParam().text)), GetParam().want);
}

// Accepted text is optional spaces, an optional sign, an optional $ and then digits to the very
// end. The decimal range depends on the sign: 2147483648 gives 0 but -2147483648 is valid.
// 4294967297 is 2^32 + 1, so a reader that wrapped would return 1 and not 0. Hexadecimal may fill
// all 32 bits and is read as two's complement before the sign applies: $FFFFFFFF is -1, so
// -$FFFFFFFF is 1.
INSTANTIATE_TEST_SUITE_P(
    Rows, TextToLongTest,
    ::testing::Values(
        // The table every reader of the format knows.
        NumberCase{"leading_spaces_skipped", "  42", 42}, NumberCase{"trailing_space_invalid", "42 ", 0},
        NumberCase{"empty", "", 0}, NumberCase{"hex", "$1F", 31}, NumberCase{"negative", "-7", -7},
        NumberCase{"largest", "2147483647", 2147483647}, NumberCase{"one_past_largest", "2147483648", 0},
        // Signs.
        NumberCase{"plus", "+5", 5}, NumberCase{"smallest", "-2147483648", std::numeric_limits<std::int32_t>::min()},
        NumberCase{"one_below_smallest", "-2147483649", 0}, NumberCase{"sign_alone", "-", 0},
        NumberCase{"plus_alone", "+", 0}, NumberCase{"two_signs", "+-1", 0},
        NumberCase{"space_after_sign", "- 7", 0}, NumberCase{"spaces_then_sign", "   -7", -7},
        // Decimal digits.
        NumberCase{"leading_zeros", "007", 7}, NumberCase{"far_out_of_range_does_not_wrap", "99999999999999999999", 0},
        NumberCase{"just_past_32_bits_does_not_wrap", "4294967297", 0},
        NumberCase{"letter_inside", "4x2", 0}, NumberCase{"tab_is_no_blank", "\t42", 0},
        NumberCase{"only_spaces", "   ", 0},
        // Hexadecimal digits.
        NumberCase{"hex_lower_case", "$ff", 255}, NumberCase{"hex_mixed_case", "$aBcD", 0xABCD},
        NumberCase{"hex_all_32_bits_is_twos_complement", "$FFFFFFFF", -1},
        NumberCase{"hex_top_bit", "$80000000", std::numeric_limits<std::int32_t>::min()},
        NumberCase{"hex_negated", "-$10", -16}, NumberCase{"hex_negated_all_bits", "-$FFFFFFFF", 1},
        NumberCase{"hex_past_32_bits", "$100000000", 0}, NumberCase{"hex_leading_zeros_fine", "$000000001", 1},
        NumberCase{"dollar_alone", "$", 0}, NumberCase{"sign_and_dollar_alone", "-$", 0},
        NumberCase{"not_a_hex_digit", "$1G", 0}, NumberCase{"c_style_hex_is_invalid", "0x1F", 0},
        NumberCase{"space_after_dollar", "$ 1F", 0}, NumberCase{"hex_trailing_space", "$1F ", 0}),
    testing::RowName());

}  // namespace
}  // namespace fbpage
