/*
 * Checks the text reader and writer against real files in temporary directories. The reading tests
 * go through ReaderFixture, which writes the given bytes, opens them and hands back lines; a table
 * covers line ends, long lines, Ctrl-Z and the seam between buffers. The writing tests follow the
 * order create, write, close, publish, with discard as the other way out, and look at the
 * directory in between. Inode numbers show whether publishing left an identical page in place or
 * put a new file there.
 */
#include "text/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "filebase_writer.h"
#include "temp_dir.h"
#include "test_text.h"

namespace fbpage {
namespace {

using namespace std::string_literals;
using testing::ReadWholeFile;
using testing::TempDir;
using testing::WriteWholeFile;

// A reader over a temporary file holding `bytes`.
class ReaderFixture {
 public:
  // Uses EXPECT because the ASSERT macros return from the function, which a constructor does not
  // allow.
  explicit ReaderFixture(const std::string& bytes) {
    WriteWholeFile(dir_ / "input.txt", bytes);
    const IoStatus status = OpenTextForReading(dir_ / "input.txt", *reader_);
    EXPECT_TRUE(status.ok()) << status.error;
  }
  // Runs before the members are destroyed, so the file is closed before dir_ removes it.
  ~ReaderFixture() { EXPECT_TRUE(CloseText(*reader_).ok()); }

  std::string Line() {
    ShortText line;
    const IoStatus status = ReadTextLine(*reader_, line);
    EXPECT_TRUE(status.ok()) << status.error;
    return std::string(line.view());
  }
  // Does not stop at the end of the text: reads past it succeed and give empty lines, which the
  // tests rely on to check that nothing more comes.
  std::vector<std::string> Lines(std::size_t count) {
    std::vector<std::string> lines;
    while (lines.size() < count) lines.push_back(Line());
    return lines;
  }
  bool AtEnd() {
    bool atEnd = false;
    const IoStatus status = AtTextEnd(*reader_, atEnd);
    EXPECT_TRUE(status.ok()) << status.error;
    return atEnd;
  }
  TextReader& reader() { return *reader_; }

 private:
  // Declared before reader_, so it is destroyed after it.
  TempDir dir_;
  std::unique_ptr<TextReader> reader_ = std::make_unique<TextReader>();
};

// Lines of `width` bytes each ended by CR LF, `count` of them: a filler that
// puts the next byte at count * (width + 2).
std::string Filler(std::size_t count, std::size_t width) {
  std::string bytes;
  // The letter changes from line to line, so a line lost, repeated or out of order shows up in the
  // comparison.
  for (std::size_t i = 0; i < count; ++i) bytes += std::string(width, static_cast<char>('a' + i)) + "\r\n";
  return bytes;
}
// What reading Filler with the same arguments should give; the letters here and there have to stay
// in step.
std::vector<std::string> FillerLines(std::size_t count, std::size_t width) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < count; ++i) lines.push_back(std::string(width, static_cast<char>('a' + i)));
  return lines;
}
std::vector<std::string> Joined(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

struct ReadCase {
  // Becomes part of the test's name through RowName, so it must be unique in the table and made of
  // letters, digits and underscores.
  const char* name;
  std::string bytes;
  std::vector<std::string> reads;  // what successive reads give
};

class ReadTextLineTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadTextLineTest, SuccessiveReads) {
  const ReadCase& c = GetParam();
  ReaderFixture file(c.bytes);
  EXPECT_EQ(file.Lines(c.reads.size()), c.reads);
}

// A read keeps at most 255 bytes of a line and skips the rest up to its end; these are a line over
// that limit and one exactly at it.
const std::string k300(300, 'x');
const std::string k255(255, 'x');

// In the seam rows, Filler(5, 98) takes 5 * 100 = 500 bytes. Eleven more put the CR at offset 511,
// the last of the first buffer, and its LF at 512; twelve put the next byte at 512. Filler(4, 98)
// takes 400, so the 300 bytes after it run across 512, and Filler(4, 126) is exactly 512. A final
// "" in a row is a read past the end, which would catch a stray extra line.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReadTextLineTest,
    ::testing::Values(
        ReadCase{"cr_ends_a_line", "abc\rdef", {"abc", "def", ""}},
        ReadCase{"lf_ends_a_line", "abc\ndef", {"abc", "def", ""}},
        ReadCase{"cr_lf_ends_one_line", "abc\r\ndef", {"abc", "def", ""}},
        ReadCase{"lf_cr_is_two_line_ends", "abc\n\rdef", {"abc", "", "def"}},
        ReadCase{"cr_cr_gives_an_empty_line", "abc\r\rdef", {"abc", "", "def"}},
        ReadCase{"cr_lf_lf_gives_an_empty_line", "abc\r\n\ndef", {"abc", "", "def"}},
        ReadCase{"lf_only_file_has_its_lines", "one\ntwo\nthree\n", {"one", "two", "three", "", ""}},
        ReadCase{"last_line_without_an_end", "abc", {"abc", "", ""}},
        ReadCase{"empty_file_reads_empty_lines", "", {"", ""}},
        ReadCase{"empty_line_at_the_end", "abc\r\n\r\n", {"abc", "", "", ""}},
        ReadCase{"other_bytes_are_kept", "a\0b\t\xff\x03 \r\nz"s, {"a\0b\t\xff\x03 "s, "z"}},
        ReadCase{"spaces_are_not_trimmed", "  a  \r\n", {"  a  ", ""}},
        ReadCase{"line_of_300_is_cut_at_255_then_the_next_line", k300 + "\r\nnext\r\n", {k255, "next", ""}},
        ReadCase{"long_line_ended_by_lf", k300 + "\nnext", {k255, "next"}},
        ReadCase{"long_line_ended_by_a_lone_cr", k300 + "\rnext", {k255, "next"}},
        ReadCase{"exactly_255_then_cr_lf", k255 + "\r\nnext", {k255, "next"}},
        ReadCase{"byte_256_is_skipped", k255 + "y\r\nnext", {k255, "next"}},
        ReadCase{"ctrl_z_ends_the_text_for_good", "ab\x1a" "cd\r\nef", {"ab", "", "", ""}},
        ReadCase{"ctrl_z_at_the_start_of_a_line", "ab\r\n\x1a" "cd", {"ab", "", ""}},
        ReadCase{"skipping_a_long_line_stops_at_ctrl_z", k300 + "\x1a" "next\r\n", {k255, "", ""}},
        ReadCase{"cr_before_ctrl_z_is_consumed", "ab\r\x1a\n", {"ab", "", ""}},
        // The reader fills 512 bytes at a time; these put the event on the seam.
        ReadCase{"line_across_the_buffer_seam", Filler(5, 98) + std::string(20, 'S') + "\r\nend",
                 Joined(FillerLines(5, 98), {std::string(20, 'S'), "end", ""})},
        ReadCase{"cr_last_in_the_buffer_and_lf_first_in_the_next", Filler(5, 98) + std::string(11, 'S') + "\r\nnext",
                 Joined(FillerLines(5, 98), {std::string(11, 'S'), "next", ""})},
        ReadCase{"lone_cr_last_in_the_buffer", Filler(5, 98) + std::string(11, 'S') + "\rnext",
                 Joined(FillerLines(5, 98), {std::string(11, 'S'), "next", ""})},
        ReadCase{"lf_first_in_the_next_buffer_after_a_full_line", Filler(5, 98) + std::string(12, 'S') + "\nnext",
                 Joined(FillerLines(5, 98), {std::string(12, 'S'), "next", ""})},
        ReadCase{"long_line_skipped_across_the_seam", Filler(4, 98) + k300 + "\r\nnext",
                 Joined(FillerLines(4, 98), {k255, "next", ""})},
        ReadCase{"ctrl_z_first_in_the_next_buffer", Filler(5, 98) + std::string(12, 'S') + "\x1a" "more",
                 Joined(FillerLines(5, 98), {std::string(12, 'S'), "", ""})},
        ReadCase{"file_of_exactly_one_buffer", Filler(4, 126), Joined(FillerLines(4, 126), {"", ""})},
        ReadCase{"several_buffers", Filler(12, 200), Joined(FillerLines(12, 200), {""})}),
    testing::RowName());

TEST(AtTextEndTest, TrueOnlyWhenNothingOrACtrlZIsNext) {
  {
    ReaderFixture file("");
    EXPECT_TRUE(file.AtEnd());
  }
  {
    // A last line without a line end still counts as a line, and after it nothing is left.
    ReaderFixture file("ab");
    EXPECT_FALSE(file.AtEnd());
    EXPECT_EQ(file.Line(), "ab");
    EXPECT_TRUE(file.AtEnd());
  }
  {
    // The second CR LF ends the empty line and does not begin a third one.
    ReaderFixture file("ab\r\n\r\n");
    EXPECT_EQ(file.Line(), "ab");
    EXPECT_FALSE(file.AtEnd()) << "an empty line is still to come";
    EXPECT_EQ(file.Line(), "");
    EXPECT_TRUE(file.AtEnd());
  }
  {
    ReaderFixture file("\x1a");
    EXPECT_TRUE(file.AtEnd());
  }
}

// Reading at the Ctrl-Z gives an empty line and leaves it in place, so asking and reading can
// alternate without "cd" or "ef" turning up. The literal is split because \x1acd would be read as
// one long hex escape.
TEST(AtTextEndTest, TrueBeforeACtrlZThatIsNeverConsumed) {
  ReaderFixture file("ab\r\n\x1a" "cd\r\nef");
  EXPECT_FALSE(file.AtEnd());
  EXPECT_EQ(file.Line(), "ab");
  EXPECT_TRUE(file.AtEnd());
  EXPECT_EQ(file.Line(), "");
  EXPECT_TRUE(file.AtEnd());
  EXPECT_EQ(file.Line(), "");
}

// The four lines use up exactly 512 bytes, so the buffer is empty when the end is asked for. The
// answer has to come from reading on, not from the empty buffer.
TEST(AtTextEndTest, LooksIntoTheNextBuffer) {
  ReaderFixture file(Filler(4, 126) + "x");
  EXPECT_EQ(file.Lines(4), FillerLines(4, 126));
  EXPECT_FALSE(file.AtEnd());
  EXPECT_EQ(file.Line(), "x");
  EXPECT_TRUE(file.AtEnd());
}

// The same seam, but the byte that reading on brings in is a Ctrl-Z, which counts as the end
// although the file has a byte left.
TEST(AtTextEndTest, CtrlZFirstInTheNextBuffer) {
  ReaderFixture file(Filler(4, 126) + "\x1a");
  EXPECT_EQ(file.Lines(4), FillerLines(4, 126));
  EXPECT_TRUE(file.AtEnd());
}

// A NUL is an ordinary byte of a line: names and paths end before it where
// they are used.
TEST(ReadTextLineNulTest, NulIsAnOrdinaryByte) {
  // The s suffix keeps the bytes after the NUL; a plain literal would turn into a string of just
  // "ab".
  ReaderFixture file("ab\0cd\r\nef"s);
  EXPECT_EQ(file.Lines(2), (std::vector<std::string>{"ab\0cd"s, "ef"}));
}

// A missing file in an existing directory gives 2, a missing directory gives 3, though the
// system's open reports ENOENT for both.
TEST(OpenTextForReadingTest, MissingFileGivesItsNumber) {
  TempDir dir;
  auto reader = std::make_unique<TextReader>();
  EXPECT_EQ(OpenTextForReading(dir / "absent.cfg", *reader).error, 2);
  EXPECT_EQ(OpenTextForReading(dir / "absent/absent.cfg", *reader).error, 3);
}

class TextWriterTest : public ::testing::Test {
 protected:
  // Comes first because `page` is built from it, and so that the writer is gone before the
  // directory is removed.
  TempDir dir;
  std::unique_ptr<TextWriter> writer = std::make_unique<TextWriter>();
  std::string page = dir / "page.htm";
};

TEST_F(TextWriterTest, LinesGetCrLfAndNothingShowsUnderTheNameBeforePublishing) {
  ASSERT_TRUE(CreateTextForWriting(page, *writer).ok());
  ASSERT_TRUE(WriteTextLine(*writer, ShortText("<p>one</p>")).ok());
  ASSERT_TRUE(WriteTextLine(*writer, ShortText("")).ok());
  // These bytes would end or break a line when read, but the writer passes them through and adds
  // its CR LF after them.
  ASSERT_TRUE(WriteTextLine(*writer, ShortText("\0\x1a\xff\n"s)).ok());
  const std::vector<std::string> during = dir.List();
  ASSERT_EQ(during.size(), 1u);
  EXPECT_NE(during[0], "page.htm");

  ASSERT_TRUE(CloseText(*writer).ok());
  // Starts as true, so the check passes only if ReadWholeFile really reports the file as absent.
  bool exists = true;
  ReadWholeFile(page, &exists);
  EXPECT_FALSE(exists) << "the page must not appear before it is published";

  ASSERT_TRUE(PublishText(*writer, page).ok());
  EXPECT_EQ(ReadWholeFile(page), "<p>one</p>\r\n\r\n\0\x1a\xff\n\r\n"s);
  // The name used while writing is gone as well: publishing leaves one file, not two.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"page.htm"});
}

TEST_F(TextWriterTest, MoreThanOneBufferArrivesWholeInWholeChunks) {
  std::string want;
  ASSERT_TRUE(CreateTextForWriting(page, *writer).ok());
  // The directory was empty before the create, so its single entry is the file being written. Its
  // size can then be watched while the writer is open.
  const std::string pending = dir / dir.List().at(0);
  for (int i = 0; i < 300; ++i) {
    const std::string line(255, static_cast<char>('A' + i % 26));
    ASSERT_TRUE(WriteTextLine(*writer, ShortText(line)).ok());
    want += line + "\r\n";
    // Only whole chunks are out, and no more than a line's room stays behind.
    const std::size_t out = std::filesystem::file_size(pending);
    ASSERT_EQ(out % kWriteChunkSize, 0u) << "after line " << i;
    // 257 is one line of 255 bytes with its CR LF. The 300 lines come to 77100 bytes.
    ASSERT_LE(want.size() - out, kWriteChunkSize + 257) << "after line " << i;
  }
  ASSERT_TRUE(CloseText(*writer).ok());
  ASSERT_TRUE(PublishText(*writer, page).ok());
  EXPECT_EQ(ReadWholeFile(page), want);
}

// Discarding takes the place of close and publish: the old page keeps its bytes during and after,
// and the unfinished file disappears.
TEST_F(TextWriterTest, DiscardLeavesTheOldPageAlone) {
  WriteWholeFile(page, "old page");
  ASSERT_TRUE(CreateTextForWriting(page, *writer).ok());
  ASSERT_TRUE(WriteTextLine(*writer, ShortText("new page")).ok());
  EXPECT_EQ(ReadWholeFile(page), "old page");
  DiscardText(*writer);
  EXPECT_EQ(ReadWholeFile(page), "old page");
  EXPECT_EQ(dir.List(), std::vector<std::string>{"page.htm"});
}

// A page whose second line is a placeholder filled in at the end, with
// `lines` lines of 255 bytes after it: few, so the placeholder is still
// buffered when filled in, or many, so it went out with the first chunk.
// Gives the page as published; `inode` its inode afterwards.
std::string WritePatched(const std::string& page, const std::string& slot, int lines, ino_t& inode) {
  auto writer = std::make_unique<TextWriter>();
  EXPECT_TRUE(CreateTextForWriting(page, *writer).ok());
  EXPECT_TRUE(WriteTextLine(*writer, ShortText("<p>head</p>")).ok());
  // The placeholder's offset, counting buffered bytes too: 11 for the head line and 2 for its CR
  // LF make 13.
  const std::uint64_t at = WrittenSoFar(*writer);
  // Announced before the blanks are written, since with many lines they leave with the first
  // chunk, long before the patch, and must not be taken for a change to the page.
  DeferText(*writer, at, slot.size());
  // As many blanks as the slot has bytes, so the patch overwrites them in place and nothing after
  // them moves.
  EXPECT_TRUE(WriteTextLine(*writer, ShortText(std::string(slot.size(), ' '))).ok());
  for (int i = 0; i < lines; ++i) EXPECT_TRUE(WriteTextLine(*writer, ShortText(std::string(255, 'a' + i % 26))).ok());
  EXPECT_TRUE(PatchText(*writer, at, slot.data(), slot.size()).ok());
  EXPECT_TRUE(CloseText(*writer).ok());
  EXPECT_TRUE(PublishText(*writer, page).ok());
  struct stat info;
  EXPECT_EQ(::stat(page.c_str(), &info), 0);
  inode = info.st_ino;
  return ReadWholeFile(page);
}

TEST_F(TextWriterTest, APlaceholderFilledInLaterIsComparedAsFilledIn) {
  for (const int lines : {3, 300}) {
    SCOPED_TRACE(lines);
    // Without this the second round would start from the page the first one left, and `first`
    // would not belong to a fresh page.
    std::filesystem::remove(page);
    std::string body;
    for (int i = 0; i < lines; ++i) body += std::string(255, 'a' + i % 26) + "\r\n";
    ino_t first = 0;
    ino_t again = 0;
    ino_t changed = 0;
    EXPECT_EQ(WritePatched(page, "<p>2 files</p>", lines, first), "<p>head</p>\r\n<p>2 files</p>\r\n" + body);
    EXPECT_EQ(WritePatched(page, "<p>2 files</p>", lines, again), "<p>head</p>\r\n<p>2 files</p>\r\n" + body);
    EXPECT_EQ(again, first) << "the same bytes leave the page alone, though the placeholder differed";
    // The new text has the same length and differs in one byte, at offset 16. The old page still
    // exists while the new file is written, so the two cannot share an inode number.
    EXPECT_EQ(WritePatched(page, "<p>3 files</p>", lines, changed), "<p>head</p>\r\n<p>3 files</p>\r\n" + body);
    EXPECT_NE(changed, first) << "bytes that differ only where filled in make a new page";
    EXPECT_EQ(dir.List(), std::vector<std::string>{"page.htm"});
  }
}

// Bytes taken back, whether still buffered or written out, are as if never
// written; a page written again the same way is left alone when they were
// still buffered (once out, they were compared already, and it counts as
// changed).
TEST_F(TextWriterTest, BytesTakenBackAreGoneFromThePage) {
  // Uses the fixture's one writer for each run, so this also checks that it can create again after
  // a publish.
  const auto write = [&](int lines, ino_t& inode) {
    EXPECT_TRUE(CreateTextForWriting(page, *writer).ok());
    EXPECT_TRUE(WriteTextLine(*writer, ShortText("head")).ok());
    const std::uint64_t at = WrittenSoFar(*writer);
    for (int i = 0; i < lines; ++i) EXPECT_TRUE(WriteTextLine(*writer, ShortText(std::string(255, 'x'))).ok());
    // `at` is 6, just after "head" and its CR LF. With 300 lines part of what is taken back is
    // already in the file, so the published page shows whether it was cut there too.
    EXPECT_TRUE(RewindText(*writer, at).ok());
    EXPECT_EQ(WrittenSoFar(*writer), at);
    EXPECT_TRUE(WriteTextLine(*writer, ShortText("tail")).ok());
    EXPECT_TRUE(CloseText(*writer).ok());
    EXPECT_TRUE(PublishText(*writer, page).ok());
    struct stat info;
    EXPECT_EQ(::stat(page.c_str(), &info), 0);
    inode = info.st_ino;
    return ReadWholeFile(page);
  };
  for (const int lines : {3, 300}) {  // buffered, and written out in chunks
    SCOPED_TRACE(lines);
    std::filesystem::remove(page);
    ino_t first = 0, again = 0;
    EXPECT_EQ(write(lines, first), "head\r\ntail\r\n");
    EXPECT_EQ(write(lines, again), "head\r\ntail\r\n");
    // Reads as: if there were 3 lines, the inode must be the same. For 300 lines nothing is asked
    // of it.
    EXPECT_TRUE(lines != 3 || again == first);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"page.htm"});
  }
}

// The empty listing shows that the failed create made neither the missing directory nor a file of
// its own.
TEST_F(TextWriterTest, CreateInAMissingDirectoryGives3) {
  EXPECT_EQ(CreateTextForWriting(dir / "no/page.htm", *writer).error, 3);
  EXPECT_TRUE(dir.List().empty());
}

}  // namespace
}  // namespace fbpage
