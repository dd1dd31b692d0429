/*
 * Writes .exb files into a temporary directory, reads descriptions back by data record offset and
 * compares the resulting lines. ExbFile carries the common path: it writes the bytes, resolves the
 * name, lets the first read open the file and unpacks the lines of each read. The table rows look
 * at how text in the first block is split and where it ends, while the single tests cover block
 * selection, reuse of one description and files that cannot be opened.
 */
#include "filebase/legacy/extended_description.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "filebase_writer.h"
#include "temp_dir.h"
#include "test_text.h"

namespace fbpage {
namespace {

using namespace std::string_literals;
using platform::Place;
using testing::ExtendedBlock;
using testing::TempDir;
using testing::WriteWholeFile;

// `text` zero padded to whole 512-byte blocks (one at least).
std::string Block(const std::string& text) {
  std::string block = text;
  // The division plus one leaves at least one zero after the text: an empty text gives 512 bytes,
  // and one of exactly 512 bytes grows to 1024.
  block.resize((text.size() / kExtendedBlockSize + 1) * kExtendedBlockSize, '\0');
  return block;
}

// Reads the description of the file whose data record is at `dataOffset`
// from an .exb file holding `exb`.
class ExbFile {
 public:
  // Only the name on disk follows `fileName`; the lookup asks for "AREA.exb" whatever was written,
  // which lets a test store the file in another case. Writing comes first so that there is a file
  // to find when the name is resolved.
  explicit ExbFile(const std::string& exb, const std::string& fileName = "AREA.exb") {
    WriteWholeFile(dir_ / fileName, exb);
    exb_.name = platform::ResolveName(dir_ / "AREA.exb");
  }
  // The body of a destructor runs before the members are destroyed, so the file is closed before
  // dir_ goes.
  ~ExbFile() { EXPECT_FALSE(CloseExtendedFile(exb_).failed()); }
  // Every read of one ExbFile goes to the file as first opened.
  std::vector<std::string> Read(std::uint32_t dataOffset) {
    // The same description_ is filled by each read, so anything left over from an earlier, longer
    // read would show up in the lines or the count.
    const Failure failure = ReadExtendedDescription(exb_, dataOffset, *description_);
    EXPECT_FALSE(failure.failed()) << failure.status.error;
    std::vector<std::string> lines;
    ExtendedLines packed = LinesOf(*description_);
    // Lines are copied into strings of their own, because the next Read fills description_ anew.
    for (std::string_view line; TakeLine(packed, line);) lines.emplace_back(line);
    // The stored count must match the number of lines that can really be unpacked.
    EXPECT_EQ(lines.size(), description_->lineCount);
    return lines;
  }

 private:
  TempDir dir_;
  ExtendedFile exb_;
  std::unique_ptr<ExtendedDescription> description_ = std::make_unique<ExtendedDescription>();
};

struct DescriptionCase {
  const char* name;
  std::string exb;  // the .exb file from its first byte
  std::vector<std::string> lines;
};

class ReadExtendedDescriptionTest : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P(ReadExtendedDescriptionTest, LinesOfTheFirstBlock) {
  ExbFile file(GetParam().exb);
  // Offset 0 selects the first block. Rows that put more data behind it check that reading does
  // not run on into the second one.
  EXPECT_EQ(file.Read(0), GetParam().lines);
}

using Lines = std::vector<std::string>;

// The first nine lines take 8 bytes each and the later ones 9, so fifty lines take 72 + 41 * 9 =
// 441 bytes. That is inside the 512-byte block, so with 60 lines it is the line limit that stops
// the reading and not the block's end.
std::string NumberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}
// The lines expected back from NumberedLines, counted from 1 in the same way but without their CR
// LF.
Lines NumberedLineList(int count) {
  Lines lines;
  for (int i = 1; i <= count; ++i) lines.push_back("line " + std::to_string(i));
  return lines;
}

const std::string k300(300, 'x');
const std::string k255(255, 'x');

// The block-end rows count to exactly 512 bytes. "first" with CR LF is 7, and 503 letters with CR
// LF make up the rest, so "second" lies in the next block and is not read. Three times 168 letters
// with CR LF is 510, so "01" still belongs to the text and "23" does not. A zero byte right after
// CR LF yields a last empty line, while Ctrl-Z or the file's end there yields none. In the row
// with the code after 254 letters, the cut keeps Ctrl-A but not its "h", and the lone Ctrl-A is
// then dropped.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReadExtendedDescriptionTest,
    ::testing::Values(
        DescriptionCase{"two_lines_ended_by_nul", Block("Line one\r\nLine two\0"s), Lines{"Line one", "Line two"}},
        DescriptionCase{"nul_after_cr_lf_gives_a_last_empty_line", Block("Line one\r\n\0"s), Lines{"Line one", ""}},
        DescriptionCase{"single_line", Block("Only line\0"s), Lines{"Only line"}},
        DescriptionCase{"nul_first_gives_one_empty_line", Block(""), Lines{""}},
        DescriptionCase{"bytes_after_the_nul_are_dropped", Block("one\r\ntwo\0three\r\nfour\0"s), Lines{"one", "two"}},
        DescriptionCase{"bytes_kept_as_they_are_but_codes", Block("  <b>\t\xe9&\x01  \r\n\0"s), Lines{"  <b>\t\xe9& ", ""}},
        DescriptionCase{"codes_leave_every_line", Block("\x01hSample\x01n one\r\n\x1b[1;31mred\x1b[0m\0"s),
                        Lines{"Sample one", "red"}},
        // A code after a group of sixteen plain bytes, after eight, and among the last few.
        DescriptionCase{"codes_found_anywhere_in_a_line",
                        Block("0123456789abcdefgh\x01hX\r\n01234567ab\x1b[1mY\r\nab\x01" "c\0"s),
                        Lines{"0123456789abcdefghX", "01234567abY", "ab"}},
        DescriptionCase{"codes_go_after_the_cut", Block(std::string(254, 'a') + "\x01hb\r\nnext\0"s),
                        Lines{std::string(254, 'a'), "next"}},
        DescriptionCase{"lone_lf_and_lone_cr_end_lines", Block("a\nb\rc\0"s), Lines{"a", "b", "c"}},
        DescriptionCase{"line_over_255_is_cut", Block(k300 + "\r\nsecond\0"s), Lines{k255, "second"}},
        DescriptionCase{"nul_beyond_the_255th_byte_ends_it_too",
                        Block(std::string(260, 'a') + "\0zz\r\nnext\0"s), Lines{std::string(255, 'a')}},
        DescriptionCase{"nul_as_the_255th_byte_ends_it", Block(std::string(254, 'a') + "\0zz\r\nnext\0"s),
                        Lines{std::string(254, 'a')}},
        DescriptionCase{"cr_lf_ending_exactly_at_the_block_end",
                        "first\r\n" + std::string(503, 'm') + "\r\n" + Block("second\0"s),
                        Lines{"first", std::string(255, 'm')}},
        DescriptionCase{"text_ending_exactly_at_the_block_end",
                        std::string(168, 'a') + "\r\n" + std::string(168, 'b') + "\r\n" + std::string(168, 'c') +
                            "\r\n01" + Block("23\0rest"s),
                        Lines{std::string(168, 'a'), std::string(168, 'b'), std::string(168, 'c'), "01"}},
        DescriptionCase{"cr_lf_straddling_the_block_end",
                        "first\r\n" + std::string(504, 'm') + "\r" + Block("\nsecond\0"s),
                        Lines{"first", std::string(255, 'm')}},
        DescriptionCase{"line_over_255_running_into_the_block_end",
                        "first\r\n" + std::string(505, 'm') + Block("tail\0next\r\n"s),
                        Lines{"first", std::string(255, 'm')}},
        DescriptionCase{"leftovers_after_the_nul_are_no_text",
                        Block("Third and last line\0e\0 last line\0"s), Lines{"Third and last line"}},
        DescriptionCase{"empty_block_gives_one_empty_line", std::string(512, '\0') + Block("next\0"s), Lines{""}},
        DescriptionCase{"stops_after_the_50th_line", Block(NumberedLines(60) + "\0"s), NumberedLineList(50)},
        DescriptionCase{"50th_line_holding_the_nul", Block(NumberedLines(49) + "line 50\0"s), NumberedLineList(50)},
        DescriptionCase{"49_lines_and_an_empty_50th", Block(NumberedLines(49) + "\0"s),
                        [] {
                          // The 49th line ends in CR LF, so the zero byte after it makes an empty
                          // 50th line.
                          Lines lines = NumberedLineList(49);
                          lines.push_back("");
                          return lines;
                        }()},
        DescriptionCase{"ctrl_z_ends_it_after_the_line", Block("one\r\ntwo\x1a" "three\0"s), Lines{"one", "two"}},
        DescriptionCase{"ctrl_z_after_cr_lf", Block("one\r\n\x1a" "two\0"s), Lines{"one"}},
        DescriptionCase{"ctrl_z_first_gives_one_empty_line", Block("\x1a" "one\0"s), Lines{""}},
        DescriptionCase{"physical_end_after_a_line", "one\r\ntwo", Lines{"one", "two"}},
        DescriptionCase{"physical_end_after_cr_lf", "one\r\ntwo\r\n", Lines{"one", "two"}},
        DescriptionCase{"empty_file_gives_one_empty_line", "", Lines{""}}),
    testing::RowName());

TEST(ReadExtendedDescriptionTest, BlockOfTheDataRecordNumber) {
  std::string exb;
  for (int block = 0; block < 5; ++block) exb += ExtendedBlock({"block " + std::to_string(block)});
  ExbFile file(exb);
  EXPECT_EQ(file.Read(0), Lines{"block 0"});
  // Offsets 0 to 117 fall in data record 0, since 117 / 118 rounds down to 0; 118 is the first
  // offset of record 1.
  EXPECT_EQ(file.Read(117), Lines{"block 0"});
  EXPECT_EQ(file.Read(118), Lines{"block 1"});
  EXPECT_EQ(file.Read(354), Lines{"block 3"}) << "record 3 starts at byte 1536";
  // The last byte of record 4: 589 / 118 rounds down to 4.
  EXPECT_EQ(file.Read(4 * 118 + 117), Lines{"block 4"});
}

TEST(ReadExtendedDescriptionTest, BlockPastTheEndGivesOneEmptyLine) {
  ExbFile file(ExtendedBlock({"only block"}));
  // Block 1 would start just where this one-block file ends. Read also expects no failure, so a
  // missing block counts as an empty description and not as an error.
  EXPECT_EQ(file.Read(118), Lines{""});
  // The largest offset that three bytes can hold, far beyond the end of the file.
  EXPECT_EQ(file.Read(16777215), Lines{""});
}

TEST(ReadExtendedDescriptionTest, FewerLinesAfterMoreReplaceTheCount) {
  ExbFile file(ExtendedBlock({"a", "b", "c", "d"}) + ExtendedBlock({"e"}));
  EXPECT_EQ(file.Read(0), (Lines{"a", "b", "c", "d"}));
  // The second block holds one line, so b, c and d from the read before must be gone.
  EXPECT_EQ(file.Read(118), Lines{"e"});
}

TEST(ReadExtendedDescriptionTest, FoundWithoutRegardToCase) {
  ExbFile file(ExtendedBlock({"lower case file"}), "area.EXB");
  EXPECT_EQ(file.Read(0), Lines{"lower case file"});
}

TEST(ReadExtendedDescriptionTest, MissingFileGivesItsNumber) {
  TempDir dir;
  // Calls the reader directly, because ExbFile writes a file first and its Read expects success.
  auto description = std::make_unique<ExtendedDescription>();
  const auto missingFile = std::make_unique<ExtendedFile>();
  missingFile->name = platform::ResolveName(dir / "AREA.exb");
  const Failure missing = ReadExtendedDescription(*missingFile, 0, *description);
  EXPECT_EQ(missing.place, Place::kOpenExtendedFile);
  // A file missing from an existing directory gives 2, while a missing directory gives 3 below.
  EXPECT_EQ(missing.status.error, 2);
  EXPECT_EQ(missing.fileName, dir / "AREA.exb");
  const auto gone = std::make_unique<ExtendedFile>();
  gone->name = platform::ResolveName(dir / "gone/AREA.exb");
  const Failure noDirectory = ReadExtendedDescription(*gone, 0, *description);
  EXPECT_EQ(noDirectory.status.error, 3);
}

}  // namespace
}  // namespace fbpage
