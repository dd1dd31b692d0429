/*
 * Checks how ToPageEntry turns an Entry into what a page shows: the size as decimal text, the
 * description without its codes, and the extended text as separate lines. A table of cases runs
 * through one parameterized test, which reads the lines back with TakeLine and compares them as
 * strings. A second test passes the same PackedLines and PageEntry to several calls in a row to
 * show that nothing of an earlier file remains.
 */
#include "filebase/smb/smb_page_entry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "test_text.h"

namespace fbpage::smb {
namespace {

struct ConvertCase {
  const char* name;
  std::string description;
  std::uint64_t size;
  std::string text;
  std::string wantDescription;
  std::string wantSize;
  std::vector<std::string> wantLines;  // none: the description is the entry's line
};

// GoogleTest finds this through the argument's namespace and prints the case name in place of the
// raw bytes of the struct.
void PrintTo(const ConvertCase& c, std::ostream* os) { *os << c.name; }

// Takes `lines` by value: TakeLine uses up what it is given, and the caller's page entry has to
// stay readable.
std::vector<std::string> LinesOf(ExtendedLines lines) {
  std::vector<std::string> taken;
  for (std::string_view line; TakeLine(lines, line);) taken.emplace_back(line);
  return taken;
}

// Many lines, each its number, ended by `end`.
std::string NumberedLines(int count, const std::string& end) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::to_string(i) + end;
  return text;
}

std::vector<std::string> Numbers(int count) {
  std::vector<std::string> numbers;
  for (int i = 0; i < count; ++i) numbers.push_back(std::to_string(i));
  return numbers;
}

class ToPageEntryTest : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ToPageEntryTest, GivesWhatThePageShows) {
  const ConvertCase& c = GetParam();
  Entry entry;
  entry.fileName = "my file.txt";
  entry.description = c.description;
  entry.size = c.size;
  entry.extendedText = c.text;
  PackedLines lines;
  PageEntry page;
  ToPageEntry(entry, lines, page);
  EXPECT_EQ(page.fileName.view(), "my file.txt");
  EXPECT_EQ(page.sizeText.view(), c.wantSize);
  EXPECT_EQ(page.description.view(), c.wantDescription);
  // Empty means that there is no text, not that the lines are blank. A lone "\r\n" gives one empty
  // line, so `extended` must not be empty then.
  EXPECT_EQ(page.extended.empty(), c.wantLines.empty());
  EXPECT_EQ(LinesOf(page.extended), c.wantLines);
}

// The 300-byte line loses its last 45 bytes, and the next line still starts after the line end.
// "\x01" "c" is written as two literals because c is a hex digit and would otherwise become part
// of the escape.
INSTANTIATE_TEST_SUITE_P(
    Rows, ToPageEntryTest,
    ::testing::Values(
        ConvertCase{"no_text_keeps_the_description", "Read this first", 16, "", "Read this first", "16", {}},
        ConvertCase{"sizes_past_32_bits_whole", "", 5000000000, "", "", "5000000000", {}},
        ConvertCase{"the_largest_48_bit_size", "", 0xFFFFFFFFFFFF, "", "", "281474976710655", {}},
        ConvertCase{"codes_leave_the_description", "\x01hSample\x01n and \x1b[1;31mred\x1b[0m", 0, "",
                    "Sample and red", "0", {}},
        ConvertCase{"every_line_end", "d", 1, "one\r\ntwo\nthree\rfour", "d", "1", {"one", "two", "three", "four"}},
        ConvertCase{"a_last_line_end_makes_no_empty_line", "d", 1, "only\r\n", "d", "1", {"only"}},
        ConvertCase{"a_line_end_alone_is_an_empty_line", "d", 1, "\r\n", "d", "1", {""}},
        ConvertCase{"codes_leave_each_line", "", 1, "\x01hSample\x01n\r\n\x1b[31mred\x1b[m shade \xb0\r\n", "", "1",
                    {"Sample", "red shade \xb0"}},
        // A code after a group of sixteen plain bytes, after eight, and among the last few.
        ConvertCase{"codes_found_anywhere_in_a_line", "", 1,
                    "0123456789abcdefgh\x01hX\r\n01234567ab\x1b[1mY\r\nab\x01" "c", "", "1",
                    {"0123456789abcdefghX", "01234567abY", "ab"}},
        ConvertCase{"lines_cut_after_255_bytes", "", 1, std::string(300, 'a') + "\nnext", "", "1",
                    {std::string(255, 'a'), "next"}},
        ConvertCase{"no_limit_on_the_lines", "", 1, NumberedLines(2000, "\r\n"), "", "1", Numbers(2000)},
        // The most packed bytes a text can give: 65535 empty lines and a last
        // line of one byte without an end.
        ConvertCase{"line_ends_filling_the_whole_text", "", 1, std::string(kExtendedTextMax - 1, '\n') + "x", "", "1",
                    [] {
                      // Each '\n' ends an empty line, and the final "x" counts as a line although
                      // nothing ends it.
                      std::vector<std::string> lines(kExtendedTextMax - 1, "");
                      lines.push_back("x");
                      return lines;
                    }()}),
    testing::RowName());

// Goes from 50 lines to one and then to none, so lines left over from a longer text would show up
// in the shorter result.
TEST(ToPageEntryTest, LinesOfTheLastFileOnly) {
  const std::string longText = NumberedLines(50, "\n"), shortText = "one line";
  Entry entry;
  PackedLines lines;
  PageEntry page;
  entry.extendedText = longText;
  ToPageEntry(entry, lines, page);
  EXPECT_EQ(LinesOf(page.extended), Numbers(50));
  entry.extendedText = shortText;
  ToPageEntry(entry, lines, page);
  EXPECT_EQ(LinesOf(page.extended), std::vector<std::string>{"one line"});
  entry.extendedText = {};
  ToPageEntry(entry, lines, page);
  EXPECT_TRUE(page.extended.empty());
}

}  // namespace
}  // namespace fbpage::smb
