/*
 * Feeds byte strings holding Ctrl-A pairs and escape sequences to the code remover and compares
 * what is left with the text each row expects. A row goes both through the function returning a
 * short text and through the one writing into a caller's buffer, so the two must agree. A separate
 * test uses input of 300 bytes and more, where the order of cutting and removing shows.
 */
#include "filebase/display_codes.h"

#include <gtest/gtest.h>

#include <string>

namespace fbpage {
namespace {

using namespace std::string_literals;

struct CodesCase {
  // Becomes part of the test's name, so it must be unique among the rows and hold only letters,
  // digits and underscores.
  const char* name;
  std::string text;
  std::string kept;
};

class DisplayCodesTest : public ::testing::TestWithParam<CodesCase> {};

TEST_P(DisplayCodesTest, RemovedLeftToRight) {
  const CodesCase& c = GetParam();
  EXPECT_EQ(WithoutDisplayCodes(c.text).view(), c.kept);
  // Removal only shortens the text, so a buffer of the input's length is enough. The returned
  // count then trims it: "end\x01n" goes from five bytes to three. A count larger than what was
  // written would leave a "#" behind and fail.
  std::string out(c.text.size(), '#');
  out.resize(PutWithoutDisplayCodes(out.data(), c.text));
  EXPECT_EQ(out, c.kept);
}

// A hex escape takes in all hex digits that follow it, so "\x7f" "d" is written as two literals.
// The s suffix keeps the zero byte inside its row.
INSTANTIATE_TEST_SUITE_P(
    Rows, DisplayCodesTest,
    ::testing::Values(
        CodesCase{"tab_and_high_bytes_stay_a_last_esc_goes", "Sample archive\t\xb0\x1b", "Sample archive\t\xb0"},
        CodesCase{"ctrl_a_takes_the_byte_after_it", "\x01hSample\x01n archive", "Sample archive"},
        CodesCase{"ctrl_a_takes_any_byte", "a\x01\x01" "b\x01\x1b[c\x01\0d"s, "a" "b[cd"},
        CodesCase{"ctrl_a_at_the_end_alone", "end\x01", "end"},
        CodesCase{"ctrl_a_pair_at_the_end", "end\x01n", "end"},
        CodesCase{"ansi_colour", "\x1b[1;31mred\x1b[0m gone", "red gone"},
        CodesCase{"ansi_with_intermediate_bytes", "a\x1b[1 !qb", "ab"},
        CodesCase{"ansi_without_parameters", "a\x1b[Hb", "ab"},
        CodesCase{"ansi_at_the_end", "text\x1b[0m", "text"},
        CodesCase{"esc_without_bracket_alone", "a\x1bMb\x1b", "aMb"},
        CodesCase{"esc_before_a_sequence", "a\x1b\x1b[2Jb", "ab"},
        CodesCase{"unterminated_sequence_runs_to_the_end", "keep\x1b[1;31", "keep"},
        CodesCase{"unterminated_after_intermediates", "keep\x1b[1 ", "keep"},
        CodesCase{"bracket_alone_at_the_end", "keep\x1b[", "keep"},
        CodesCase{"bad_final_byte_stays", "a\x1b[1;31\xb0z", "a\xb0z"},
        CodesCase{"final_byte_range_ends", "a\x1b[~b\x1b[@c\x1b[\x7f" "d", "abc\x7f" "d"},
        CodesCase{"parameter_after_intermediate_stays", "a\x1b[ 5m", "a5m"},
        CodesCase{"ctrl_a_ending_a_sequence_is_a_code_itself", "a\x1b[1\x01hb", "ab"},
        CodesCase{"codes_in_every_group", std::string(7, 'x') + "\x01h" + std::string(9, 'y') + "\x1b[m!",
                  std::string(7, 'x') + std::string(9, 'y') + "!"},
        CodesCase{"empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A description is cut when read, and its codes go after the cut.
TEST(DisplayCodesTest, TheCutComesFirst) {
  EXPECT_EQ(WithoutDisplayCodes(std::string(300, 'a')).size(), 255u);
  // The cut keeps the two code bytes and 253 letters, and removing the code leaves 253. Removing
  // first would leave 255.
  EXPECT_EQ(WithoutDisplayCodes(std::string("\x01h").append(300, 'a')).view(), std::string(253, 'a'));
}

}  // namespace
}  // namespace fbpage
