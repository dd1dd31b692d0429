/*
 * Tests the functions that decode an SMB file base: its base header, index records, file headers,
 * sort keys, extended text and text lines. The bytes come either from fixture files read off disk,
 * which pin known names, sizes and offsets, or from strings built in the test, some of them by the
 * SMB writer and then patched at fixed byte offsets. The table-driven tests run one body over rows
 * of input and expected result, while the plain tests check several values of one decoded record.
 * Decoded views point into the input string, so that string must stay alive as long as the result
 * is used.
 */
#include "filebase/smb/smb_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filebase/smb/smb_text.h"
#include "filebase_writer.h"
#include "smb_writer.h"

namespace fbpage::smb {
namespace {

using namespace std::string_literals;
using testing::Put16;
using testing::Put32;
using testing::ReadWholeFile;

// The macro has to expand to a string literal, because the slash is joined to it by literal
// concatenation.
const std::string kFixtures = FBPAGE_FIXTURES_DIR "/";

// Uses EXPECT because gtest's ASSERT macros only work in functions returning void. After a missing
// file the caller therefore carries on with whatever came back, and the failure message names the
// path.
std::string Fixture(const std::string& path) {
  bool exists = false;
  std::string bytes = ReadWholeFile(kFixtures + path, &exists);
  EXPECT_TRUE(exists) << path;
  return bytes;
}

// The first 32 bytes of the current fixture with one change made by `edit`.
struct BaseCase {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores
  // and must be unique among the rows.
  const char* name;
  std::size_t keep;  // bytes of the header given to the decoder
  // Runs after the cut to `keep` bytes, so a row that writes at offset 30 needs all 32 bytes. A
  // plain function pointer takes only lambdas without captures.
  void (*edit)(std::string&);
  BaseError want;
};

// The rows run under the name Rows/DecodeBaseHeaderTest, apart from the plain TEST of the same
// suite name, which matters when filtering tests.
class DecodeBaseHeaderTest : public ::testing::TestWithParam<BaseCase> {};

TEST_P(DecodeBaseHeaderTest, ChecksIdVersionAndKind) {
  std::string bytes = Fixture("smb-current/testarea.shd").substr(0, GetParam().keep);
  GetParam().edit(bytes);
  BaseHeader header;
  EXPECT_EQ(DecodeBaseHeader(bytes, header), GetParam().want);
}

// The rows sit on both sides of each limit: 31 and 32 bytes, versions 0x010F and 0x0110. For the
// attribute word at offset 30, 0x0008 alone is enough, while 0x0800 is refused, which would catch
// a decoder that swapped the two bytes.
INSTANTIATE_TEST_SUITE_P(
    Rows, DecodeBaseHeaderTest,
    ::testing::Values(BaseCase{"as_written", 32, [](std::string&) {}, BaseError::kNone},
                      BaseCase{"one_byte_short", 31, [](std::string&) {}, BaseError::kShort},
                      BaseCase{"empty", 0, [](std::string&) {}, BaseError::kShort},
                      BaseCase{"id_without_ctrl_z", 32, [](std::string& b) { b[3] = ' '; }, BaseError::kNotSmb},
                      BaseCase{"a_message_header_id", 32, [](std::string& b) { b[1] = 'H'; b[2] = 'D'; },
                               BaseError::kNotSmb},
                      BaseCase{"version_0x010f", 32, [](std::string& b) { Put16(b, 4, 0x010F); }, BaseError::kOldVersion},
                      BaseCase{"version_0x0110", 32, [](std::string& b) { Put16(b, 4, 0x0110); }, BaseError::kNone},
                      BaseCase{"message_base", 32, [](std::string& b) { Put16(b, 30, 0x0001); }, BaseError::kNotFileBase},
                      BaseCase{"only_the_file_base_bit", 32, [](std::string& b) { Put16(b, 30, 0x0008); },
                               BaseError::kNone},
                      BaseCase{"high_attr_byte_is_not_the_bit", 32, [](std::string& b) { Put16(b, 30, 0x0800); },
                               BaseError::kNotFileBase}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeBaseHeaderTest, TakesTheStatusOfTheFixture) {
  BaseHeader header;
  ASSERT_EQ(DecodeBaseHeader(Fixture("smb-current/testarea.shd"), header), BaseError::kNone);
  EXPECT_EQ(header.version, 0x0310);
  // The last number is 6 with only 5 files in the base because number 4 is not in the index.
  EXPECT_EQ(header.lastFile, 6u);
  EXPECT_EQ(header.totalFiles, 5u);
  EXPECT_EQ(header.headerOffset, 32u);
  ASSERT_EQ(DecodeBaseHeader(Fixture("smb-v319/testarea.shd"), header), BaseError::kNone);
  EXPECT_EQ(header.version, 0x0300);
}

TEST(DecodeIndexRecordTest, RecordsOfBothFixtures) {
  const std::string current = Fixture("smb-current/testarea.sid");
  const std::string v319 = Fixture("smb-v319/testarea.sid");
  // DecodeIndexRecord gets a bare pointer with no length, so the size must be asserted before the
  // loop or a short fixture would be read past its end.
  ASSERT_EQ(current.size(), 5 * IndexLayout::kSize);
  ASSERT_EQ(v319.size(), 5 * IndexLayout::kSize);
  struct Want {
    std::string name;
    std::uint64_t currentSize, v319Size;
    std::uint32_t number, headerOffset;
  };
  // The fourth size shows the 32-bit loss: 5000000000 - 4294967296 = 705032704. The other sizes
  // fit in 32 bits and are the same in both bases.
  const std::vector<Want> wants = {
      {"ARCHIVE1.ZIP", 1200, 1200, 1, 32},
      {"A Very Long File Name For Testing Purposes - version 2.0 fina.gz", 5000, 5000, 2, 288},
      {"my file.txt", 37, 37, 3, 544},
      {"NOEXT", 5000000000u, 705032704u, 5, 1056},  // v3.19 kept 32 bits
      {"readme.1st", 16, 16, 6, 1312},
  };
  for (std::size_t i = 0; i < wants.size(); ++i) {
    const IndexRecord a = DecodeIndexRecord(current.data() + i * IndexLayout::kSize);
    const IndexRecord b = DecodeIndexRecord(v319.data() + i * IndexLayout::kSize);
    EXPECT_EQ(a.name, wants[i].name);
    EXPECT_EQ(b.name, wants[i].name);
    EXPECT_EQ(a.size, wants[i].currentSize) << wants[i].name;
    EXPECT_EQ(b.size, wants[i].v319Size) << wants[i].name;
    EXPECT_EQ(a.number, wants[i].number);
    EXPECT_EQ(a.headerOffset, wants[i].headerOffset);
  }
}

// The size takes bytes 0 to 5, a 32-bit low part followed by a 16-bit high part. The name field
// starts at byte 20 and ends before byte 84, where the 65th 'N' lands, so a name filling the whole
// field needs no closing NUL.
TEST(DecodeIndexRecordTest, SizeTakes48BitsAndNameStopsAt64Bytes) {
  std::string record(IndexLayout::kSize, '\0');
  Put32(record, 0, 0xFFFFFFFF);
  Put16(record, 4, 0xFFFF);
  Put16(record, 6, 0xFFFF);  // the attribute after the size is not part of it
  record.replace(20, 65, std::string(65, 'N'));
  const IndexRecord decoded = DecodeIndexRecord(record.data());
  EXPECT_EQ(decoded.size, 0xFFFFFFFFFFFFu);
  EXPECT_EQ(decoded.name, std::string(64, 'N'));
}

// The one header of a base the writer made of `file`, cut at its length.
std::string WrittenHeader(const testing::SmbTestFile& file) {
  const std::string shd = testing::BuildSmbBase({file}).shd;
  // The header starts at byte 32 and keeps its 16-bit length at its own offset 8, low byte first,
  // hence bytes 40 and 41. The casts stop a byte of 0x80 or more from turning negative where char
  // is signed and spoiling the combined value.
  return shd.substr(32, static_cast<unsigned char>(shd[40]) | static_cast<unsigned char>(shd[41]) << 8);
}

TEST(DecodeFileHeaderTest, FixtureHeaders) {
  const std::string shd = Fixture("smb-current/testarea.shd");
  FileHeader header;
  // The view runs to the end of the file, so the header's own length field has to stop the
  // decoding.
  ASSERT_EQ(DecodeFileHeader(std::string_view(shd).substr(1312), header), HeaderError::kNone);
  EXPECT_EQ(header.subject, "readme.1st");
  EXPECT_EQ(header.summary, "Read this first");
  ASSERT_TRUE(header.body);
  EXPECT_EQ(header.fixed.dataOffset, 1280u);
  EXPECT_EQ(header.body->length, 16u);
  EXPECT_FALSE(header.fixed.deleted());

  ASSERT_EQ(DecodeFileHeader(std::string_view(shd).substr(544), header), HeaderError::kNone);
  EXPECT_EQ(header.subject, "my file.txt");
  // The same `header` held a body after the previous call, so this also shows that decoding clears
  // what an earlier record left behind.
  EXPECT_FALSE(header.body);  // no data fields

  ASSERT_EQ(DecodeFileHeader(std::string_view(shd).substr(1056), header), HeaderError::kNone);
  EXPECT_EQ(header.subject, "NOEXT");
  EXPECT_FALSE(header.summary);
  ASSERT_TRUE(header.body);
  EXPECT_EQ(header.body->length, 276u);

  // 0x320 is 800, between the headers at 544 and 1056. No index record points there, yet the
  // deleted header still decodes without an error.
  ASSERT_EQ(DecodeFileHeader(std::string_view(shd).substr(0x320), header), HeaderError::kNone);
  EXPECT_TRUE(header.fixed.deleted());
}

TEST(DecodeFileHeaderTest, TheLastOfEachFieldCounts) {
  testing::SmbTestFile file{.name = "FIRST.ZIP", .summary = "first summary"};
  // These repeat the subject and summary after the ones made from `name` and `summary`, mixed with
  // two other field types that must not disturb the result. The s suffix keeps the NUL bytes of
  // the last value.
  file.moreFields = {{0x00, "Sysop"}, {kSubjectType, "SECOND.ZIP"}, {kSummaryType, ""}, {0x67, "\x40\0\0\0"s}};
  const std::string record = WrittenHeader(file);  // the decoded fields point into it
  FileHeader header;
  ASSERT_EQ(DecodeFileHeader(record, header), HeaderError::kNone);
  EXPECT_EQ(header.subject, "SECOND.ZIP");
  EXPECT_EQ(header.summary, "");  // present but empty
}

TEST(DecodeFileHeaderTest, BodyIsTheFirstTextFieldLongerThanTwoBytes) {
  std::string header = WrittenHeader({.name = "A.ZIP", .text = "text"});
  // Three descriptors in place of one: a tail, an empty text, then two texts.
  std::string fields(30, '\0');
  // Each descriptor takes 10 bytes: a 16-bit type, a 32-bit offset and a 32-bit length. The
  // entries at 0, 10 and 20 become type 2 with length 40, type 0 at offset 6 with length 2, and
  // type 0 at offset 8 with length 9. Values not written stay zero.
  Put16(fields, 0, 0x02);
  Put32(fields, 6, 40);
  Put32(fields, 12, 6);
  Put32(fields, 16, 2);
  Put32(fields, 22, 8);
  Put32(fields, 26, 9);
  // Byte 80 is just past the writer's own descriptor at 70 to 79, so that one stays first in the
  // list. Its length of 6 is the two-byte translation word plus "text".
  header.insert(80, fields);
  // The descriptor count also decides where the fields begin: with 4 descriptors that is 70 + 4 *
  // 10 = 110. The subject check at the end would fail if this were off.
  Put16(header, 0x44, 4);
  // The record grew by 30 bytes, and with the old length the shifted fields would run past its
  // end.
  Put16(header, 8, static_cast<std::uint16_t>(header.size()));
  FileHeader decoded;
  ASSERT_EQ(DecodeFileHeader(header, decoded), HeaderError::kNone);
  ASSERT_TRUE(decoded.body);
  EXPECT_EQ(decoded.body->offset, 0u);  // the writer's own, the first text with more than 2 bytes
  EXPECT_EQ(decoded.body->length, 6u);
  EXPECT_EQ(decoded.subject, "A.ZIP");
}

struct HeaderCase {
  const char* name;
  void (*edit)(std::string&);
  HeaderError want;
};

class DecodeFileHeaderErrorTest : public ::testing::TestWithParam<HeaderCase> {};

// The subject's head is at 80 and its data at 84 to 91; the summary's head is at 92 and its data
// at 96 to 102. Length 94 therefore splits the second head, 102 loses the last data byte, and a
// summary length of 8 would end at 104, beyond 103. Lengths 80 and 92 end exactly on a boundary
// and pass, so neither field is required.
TEST_P(DecodeFileHeaderErrorTest, Rejects) {
  std::string header = WrittenHeader({.name = "FILE.ZIP", .summary = "summary", .text = "text"});
  GetParam().edit(header);
  FileHeader decoded;
  EXPECT_EQ(DecodeFileHeader(header, decoded), GetParam().want);
}

// The writer's header: 70 fixed bytes, one descriptor, SUBJECT (4 + 8), SMB_SUMMARY (4 + 7): 103 bytes.
INSTANTIATE_TEST_SUITE_P(
    Rows, DecodeFileHeaderErrorTest,
    ::testing::Values(
        HeaderCase{"as_written", [](std::string&) {}, HeaderError::kNone},
        HeaderCase{"bad_id", [](std::string& h) { h[0] = 'M'; }, HeaderError::kBadId},
        HeaderCase{"id_without_ctrl_z", [](std::string& h) { h[3] = 0; }, HeaderError::kBadId},
        HeaderCase{"message_type", [](std::string& h) { Put16(h, 4, 0); }, HeaderError::kBadType},
        HeaderCase{"type_in_the_high_byte", [](std::string& h) { Put16(h, 4, 0x0404); }, HeaderError::kBadType},
        HeaderCase{"length_below_the_fixed_part", [](std::string& h) { Put16(h, 8, 69); }, HeaderError::kBadLength},
        HeaderCase{"length_without_room_for_the_descriptor", [](std::string& h) { Put16(h, 8, 79); },
                   HeaderError::kBadLength},
        HeaderCase{"length_with_only_the_descriptor", [](std::string& h) { Put16(h, 8, 80); }, HeaderError::kNone},
        HeaderCase{"length_past_the_bytes_given", [](std::string& h) { Put16(h, 8, 104); }, HeaderError::kBadLength},
        HeaderCase{"field_head_cut_by_the_length", [](std::string& h) { Put16(h, 8, 94); },
                   HeaderError::kFieldPastLength},
        HeaderCase{"field_data_cut_by_the_length", [](std::string& h) { Put16(h, 8, 102); },
                   HeaderError::kFieldPastLength},
        HeaderCase{"field_longer_than_the_rest", [](std::string& h) { Put16(h, 94, 8); },
                   HeaderError::kFieldPastLength},
        HeaderCase{"length_ends_between_fields", [](std::string& h) { Put16(h, 8, 92); }, HeaderError::kNone}),
    [](const auto& info) { return std::string(info.param.name); });

// The second argument is the position in the name where the key starts, so names equal up to there
// can be compared further on. A tail such as the single "E" gives the same key as a short name.
TEST(FoldedKeyTest, OrdersLikeStrcasecmp) {
  EXPECT_EQ(FoldedKey("ABCD", 0), FoldedKey("abcd", 0));
  EXPECT_LT(FoldedKey("ab", 0), FoldedKey("ab!", 0));  // a shorter name first
  EXPECT_LT(FoldedKey("_", 0), FoldedKey("Z", 0));     // 'Z' folds to 0x7A, after '_' 0x5F
  EXPECT_LT(FoldedKey("a\x7f", 0), FoldedKey("a\x80", 0));  // bytes compare unsigned
  EXPECT_EQ(FoldedKey("abcdEFGH", 4), FoldedKey("efgh", 0));
  EXPECT_EQ(FoldedKey("abcdE", 4), FoldedKey("e", 0));
}

struct TextCase {
  const char* name;
  // Values with NUL bytes need the s suffix; built from a plain literal, the string would end at
  // the first NUL.
  std::string field;
  std::string want;
};

class ExtendedTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ExtendedTextTest, TextAfterTheTranslationWord) {
  EXPECT_EQ(ExtendedText(GetParam().field), GetParam().want);
}

// Both bytes of the leading word must be zero, otherwise the result is empty. The 64 KiB limit
// counts text only, so 65536 characters remain after the word is skipped. The literal is split
// after \x1a because the following "b" would otherwise be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Rows, ExtendedTextTest,
    ::testing::Values(TextCase{"plain", "\0\0Only one line."s, "Only one line."},
                      TextCase{"ends_at_the_first_nul", "\0\0one\0two"s, "one"},
                      TextCase{"padding_nuls_dropped", "\0\0text\0\0\0\0"s, "text"},
                      TextCase{"ctrl_z_is_text", "\0\0a\x1a" "b"s, "a\x1a" "b"},
                      TextCase{"lzh_translation_gives_none", "\x09\0\0\0text"s, ""},
                      TextCase{"any_other_first_word_gives_none", "\0\x01text"s, ""},
                      TextCase{"only_the_translation_word", "\0\0"s, ""},
                      TextCase{"shorter_than_the_word", "\0"s, ""},
                      TextCase{"leading_nul_is_empty", "\0\0\0text"s, ""},
                      TextCase{"cut_after_64_kib", "\0\0"s + std::string(70000, 'x'), std::string(65536, 'x')}),
    [](const auto& info) { return std::string(info.param.name); });

struct LinesCase {
  const char* name;
  std::string text;
  std::vector<std::string> want;
};

class TakeLineTest : public ::testing::TestWithParam<LinesCase> {};

// Each call takes one line off the front of `rest` and returns false once nothing is left. The
// lines are copied into strings for the comparison.
TEST_P(TakeLineTest, SplitsLines) {
  std::string_view rest = GetParam().text;
  std::vector<std::string> lines;
  std::string_view line;
  while (TakeLine(rest, line)) lines.emplace_back(line);
  EXPECT_EQ(lines, GetParam().want);
}

// CR LF counts as one end, and a CR or LF on its own as another, so "\n\r" gives an empty line in
// between. Past 255 bytes the rest of a line is dropped up to its end, not returned as a further
// line: "bc" vanishes and "next" follows.
INSTANTIATE_TEST_SUITE_P(
    Rows, TakeLineTest,
    ::testing::Values(
        LinesCase{"empty_text_no_line", "", {}},
        LinesCase{"one_line_without_end", "one", {"one"}},
        LinesCase{"end_at_the_end_makes_no_empty_line", "one\r\n", {"one"}},
        LinesCase{"three_kinds_of_line_end", "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        LinesCase{"lf_cr_is_two_ends", "a\n\rb", {"a", "", "b"}},
        LinesCase{"cr_cr_lf_is_two_ends", "a\r\r\nb", {"a", "", "b"}},
        LinesCase{"empty_lines_kept", "\r\n\r\nx\r\n\r\n", {"", "", "x", ""}},
        LinesCase{"a_lone_line_end", "\n", {""}},
        LinesCase{"ctrl_z_and_nul_are_text", "a\x1a" "b\0c"s, {"a\x1a" "b\0c"s}},
        LinesCase{"cut_after_255_bytes", std::string(255, 'a') + "bc\r\nnext", {std::string(255, 'a'), "next"}},
        LinesCase{"exactly_255_bytes", std::string(255, 'a') + "\nnext", {std::string(255, 'a'), "next"}},
        LinesCase{"long_last_line", std::string(300, 'z'), {std::string(255, 'z')}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TakeLineTest, NoLimitOnTheNumberOfLines) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += std::to_string(i) + "\r\n";
  std::string_view rest = text;
  std::string_view line;
  int count = 0;
  while (TakeLine(rest, line)) {
    // Each line holds its own index, so a lost, repeated or reordered line shows up here and not
    // just in the final count.
    EXPECT_EQ(line, std::to_string(count));
    ++count;
  }
  EXPECT_EQ(count, 5000);
}

}  // namespace
}  // namespace fbpage::smb
