/*
 * Checks how the configuration text becomes settings and areas, from single lines up to whole
 * files. The first tables feed lines straight to SettingsFromHeader and ParseAreaLine. The later
 * ones write the bytes to a temporary file and take them through ReadConfiguration, which also
 * brings in line ends, Ctrl-Z, the cut at 255 bytes and the byte order mark. Results are turned
 * into plain strings before they are compared, so a table row states exactly the bytes it expects.
 */
#include "config/run_settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "filebase_writer.h"
#include "temp_dir.h"
#include "test_text.h"

namespace fbpage {
namespace {

using testing::TempDir;
using testing::Text;
using testing::WriteWholeFile;

// The three lines are the input in the order they stand in the file; the other three strings are
// the settings expected from them, in the same order.
struct HeaderCase {
  const char* name;
  std::string line1, line2, line3;
  std::string fileBaseDir, outputDir, indexPageName;
};

class SettingsFromHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(SettingsFromHeaderTest, TrimsAndEndsDirectoriesWithASlash) {
  const HeaderCase& c = GetParam();
  const RunSettings settings = SettingsFromHeader(ShortText(c.line1), ShortText(c.line2), ShortText(c.line3));
  EXPECT_EQ(Text(settings.fileBaseDir), c.fileBaseDir);
  EXPECT_EQ(Text(settings.outputDir), c.outputDir);
  EXPECT_EQ(Text(settings.indexPageName), c.indexPageName);
}

// Only spaces are trimmed, and the slash is added after that, unless one is already the last byte.
// So "  /web/  " becomes "/web/" with no second slash, while "/web/" with a tab behind it ends in
// the tab and gets another slash. An empty directory line becomes "/", but an empty page name
// stays empty.
INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsFromHeaderTest,
    ::testing::Values(
        HeaderCase{"example", "/bbs/data/dirs", "/web/files/", "files.htm", "/bbs/data/dirs/", "/web/files/",
                   "files.htm"},
        HeaderCase{"spaces_around_are_trimmed", "  /bbs/dirs  ", "  /web/  ", "  files.htm  ", "/bbs/dirs/",
                   "/web/", "files.htm"},
        HeaderCase{"empty_lines_give_a_lone_slash_and_no_name", "", "", "", "/", "/", ""},
        HeaderCase{"spaces_only_like_empty", "   ", "   ", "   ", "/", "/", ""},
        HeaderCase{"a_semicolon_line_is_still_a_header_line", "; data", ";web/", "; index", "; data/", ";web/",
                   "; index"},
        HeaderCase{"relative_directories_kept", "dirs", "out", "i.htm", "dirs/", "out/", "i.htm"},
        HeaderCase{"a_backslash_is_an_ordinary_byte", "C:\\BBS\\DIRS\\", "C:\\WEB", "files.htm",
                   "C:\\BBS\\DIRS\\/", "C:\\WEB/", "files.htm"},
        HeaderCase{"tab_at_the_end_stays_before_the_slash", "/dirs\t", "/web/\t", "files.htm\t", "/dirs\t/",
                   "/web/\t/", "files.htm\t"},
        HeaderCase{"inner_spaces_stay", "/my dirs", "/my web/", "my files.htm", "/my dirs/", "/my web/",
                   "my files.htm"}),
    testing::RowName());

// Code that joins a file name to a directory therefore cannot count on a slash being there when
// the directory takes up all 255 bytes.
TEST(SettingsFromHeaderTest, Full255ByteDirectoryGetsNoSlash) {
  // The slash no longer fits: the directory stays as it was cut.
  const RunSettings settings =
      SettingsFromHeader(ShortText(std::string(255, 'd')), ShortText("/out"), ShortText("i.htm"));
  EXPECT_EQ(Text(settings.fileBaseDir), std::string(255, 'd'));
}

struct AreaCase {
  const char* name;
  std::string line;
  // An empty optional means that the line names no area, which differs from an area whose page and
  // title are empty.
  std::optional<std::vector<std::string>> area;  // code, page, prefix, title; none: skipped
};

class ParseAreaLineTest : public ::testing::TestWithParam<AreaCase> {};

TEST_P(ParseAreaLineTest, Parses) {
  const AreaCase& c = GetParam();
  const std::optional<AreaEntry> area = ParseAreaLine(ShortText(c.line));
  // Has to end the test on a mismatch, because the comparison below reads both optionals. Past it
  // they are both set or both empty, and the empty pair has nothing more to compare.
  ASSERT_EQ(area.has_value(), c.area.has_value());
  if (!area) return;
  // The extra parentheses keep the commas inside the braces from being taken as separators between
  // the macro's arguments.
  EXPECT_EQ((std::vector<std::string>{Text(area->areaCode), Text(area->pageName), Text(area->urlPrefix),
                                      Text(area->areaTitle)}),
            *c.area);
}

using Area = std::vector<std::string>;

// Only spaces separate the first three words, and the rest of the line is the title, with its
// inner runs of spaces kept. With a tab between page and prefix, "a.htm", the tab and "/p" form
// one word, so "T" moves up to be the prefix "T/" and the title is empty. A semicolon makes a
// comment only as the first byte after leading spaces; a tab before it is already part of a code.
// A missing prefix becomes "/".
INSTANTIATE_TEST_SUITE_P(
    Rows, ParseAreaLineTest,
    ::testing::Values(
        AreaCase{"comment", "; the upload area", std::nullopt},
        AreaCase{"empty", "", std::nullopt},
        AreaCase{"spaces_only", "    ", std::nullopt},
        AreaCase{"indented_comment", "   ;UPLOADS up.htm /dl Up", std::nullopt},
        AreaCase{"example_area", "UPLOADS uploads.htm /dl/uploads Uploads from callers",
                 Area{"UPLOADS", "uploads.htm", "/dl/uploads/", "Uploads from callers"}},
        AreaCase{"example_runs_of_spaces_and_a_prefix_ending_in_slash", "GAMES   games.htm   /dl/games/",
                 Area{"GAMES", "games.htm", "/dl/games/", ""}},
        AreaCase{"single_word", "MISC", Area{"MISC", "", "/", ""}},
        AreaCase{"two_words", "MISC misc.htm", Area{"MISC", "misc.htm", "/", ""}},
        AreaCase{"prefix_only_a_slash", "A a.htm / T", Area{"A", "a.htm", "/", "T"}},
        AreaCase{"url_prefix", "A a.htm http://host/dl T", Area{"A", "a.htm", "http://host/dl/", "T"}},
        AreaCase{"surrounding_spaces", "   A a.htm /p T   ", Area{"A", "a.htm", "/p/", "T"}},
        AreaCase{"runs_of_spaces_inside_the_title_kept", "A a.htm /p   Big   old  files  ",
                 Area{"A", "a.htm", "/p/", "Big   old  files"}},
        AreaCase{"semicolon_inside_is_text", "A a.htm /p Title; more ;", Area{"A", "a.htm", "/p/", "Title; more ;"}},
        AreaCase{"tab_stays_inside_the_code", "A\tB a.htm /p T", Area{"A\tB", "a.htm", "/p/", "T"}},
        AreaCase{"tab_does_not_separate", "A a.htm\t/p T", Area{"A", "a.htm\t/p", "T/", ""}},
        AreaCase{"tab_only_names_an_area", "\t", Area{"\t", "", "/", ""}},
        AreaCase{"tab_before_a_semicolon_is_no_comment", "\t;x", Area{"\t;x", "", "/", ""}}),
    testing::RowName());

// Reads a whole configuration the way a run does: the header, then every
// line up to the end of the text.
struct Configuration {
  RunSettings settings;
  std::vector<AreaEntry> areas;
};

// Failures are noted with EXPECT, since ASSERT can only be used in a function that returns
// nothing.
Configuration ReadConfiguration(const std::string& bytes) {
  TempDir dir;
  WriteWholeFile(dir / "fbpage.cfg", bytes);
  auto file = std::make_unique<TextReader>();
  Configuration configuration;
  EXPECT_TRUE(OpenTextForReading(dir / "fbpage.cfg", *file).ok());
  // Must come before the loop: it takes the three header lines and leaves the reader at the first
  // area line.
  EXPECT_TRUE(ReadRunSettings(*file, configuration.settings).ok());
  for (;;) {
    bool atEnd = false;
    // Asked before every read, because ReadTextLine gives an empty line without an error at the
    // end, which looks just like an empty line in the middle of the text.
    EXPECT_TRUE(AtTextEnd(*file, atEnd).ok());
    if (atEnd) break;
    ShortText line;
    EXPECT_TRUE(ReadTextLine(*file, line).ok());
    // Comments and blank lines give no entry and are passed over, so the list holds the areas
    // alone, in file order.
    if (std::optional<AreaEntry> area = ParseAreaLine(line)) configuration.areas.push_back(*area);
  }
  EXPECT_TRUE(CloseText(*file).ok());
  return configuration;
}

// Seven lines, each closed by `end`, with an empty one after the comment. With a lone CR, the two
// ends in a row must count as two line ends and not be joined as CR LF would be.
std::string ExampleWithLineEnd(const std::string& end) {
  return "/bbs/data/dirs" + end + "/web/files/" + end + "files.htm" + end + "; the upload area" + end + end +
         "UPLOADS uploads.htm /dl/uploads Uploads from callers" + end + "GAMES   games.htm   /dl/games/" + end;
}

struct ConfigurationCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> settings;  // file base directory, output directory, index page name
  std::vector<Area> areas;            // code, page, prefix, title of each area line
};

class ReadRunSettingsTest : public ::testing::TestWithParam<ConfigurationCase> {};

TEST_P(ReadRunSettingsTest, ReadsTheHeaderThenEveryAreaLine) {
  const ConfigurationCase& c = GetParam();
  const Configuration configuration = ReadConfiguration(c.bytes);
  EXPECT_EQ((std::vector<std::string>{Text(configuration.settings.fileBaseDir), Text(configuration.settings.outputDir),
                                      Text(configuration.settings.indexPageName)}),
            c.settings);
  // As lists of strings the areas are compared in one go, so a missing, extra or misplaced area
  // fails as well as a wrong field.
  std::vector<Area> areas;
  for (const AreaEntry& area : configuration.areas) {
    areas.push_back({Text(area.areaCode), Text(area.pageName), Text(area.urlPrefix), Text(area.areaTitle)});
  }
  EXPECT_EQ(areas, c.areas);
}

const std::vector<std::string> kExampleSettings = {"/bbs/data/dirs/", "/web/files/", "files.htm"};
const std::vector<Area> kExampleAreas = {{"UPLOADS", "uploads.htm", "/dl/uploads/", "Uploads from callers"},
                                         {"GAMES", "games.htm", "/dl/games/", ""}};
// These 18 bytes come before the title in the long row: 282 more make a line of 300, and the cut
// at 255 leaves a title of 237.
const std::string kLongHead = "AREA area.htm /dl ";

// Header lines go by position, not content: with ";dirs", an empty line and "; name" all three are
// used up, and the fourth line is the first area. Header lines beyond the end of the text read as
// empty, hence "/" and an empty name. In the Ctrl-Z row the literal is split after the escape
// because the B that follows is a hexadecimal digit and would become part of it.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReadRunSettingsTest,
    ::testing::Values(
        ConfigurationCase{"example_cr_lf", ExampleWithLineEnd("\r\n"), kExampleSettings, kExampleAreas},
        ConfigurationCase{"example_lf", ExampleWithLineEnd("\n"), kExampleSettings, kExampleAreas},
        ConfigurationCase{"example_cr", ExampleWithLineEnd("\r"), kExampleSettings, kExampleAreas},
        ConfigurationCase{"three_lines_give_settings_and_no_area", "/dirs\r\n/out\r\nindex.htm\r\n",
                          {"/dirs/", "/out/", "index.htm"}, {}},
        ConfigurationCase{"missing_header_lines_read_as_empty", "/dirs\r\n", {"/dirs/", "/", ""}, {}},
        // Comments and empty lines count as header lines; the area comes after them.
        ConfigurationCase{"header_lines_are_taken_whatever_they_hold", ";dirs\r\n\r\n; name\r\nA a.htm /p T\r\n",
                          {";dirs/", "/", "; name"}, {{"A", "a.htm", "/p/", "T"}}},
        ConfigurationCase{"a_ctrl_z_ends_the_configuration",
                          "/d\r\n/o\r\ni.htm\r\nA a.htm /p T\r\n\x1a"
                          "B b.htm /q U\r\n",
                          {"/d/", "/o/", "i.htm"}, {{"A", "a.htm", "/p/", "T"}}},
        ConfigurationCase{"area_line_is_cut_at_255_before_parsing",
                          "/d\r\n/o\r\ni.htm\r\n" + kLongHead + std::string(300 - kLongHead.size(), 't') +
                              "\r\nB b.htm /q U\r\n",
                          {"/d/", "/o/", "i.htm"},
                          {{"AREA", "area.htm", "/dl/", std::string(255 - kLongHead.size(), 't')},
                           {"B", "b.htm", "/q/", "U"}}}),
    testing::RowName());

// Only the two directories are compared: the first shows what became of the mark, the second that
// the following line was still read from its proper start.
struct MarkCase {
  const char* name;
  std::string bytes;
  std::string fileBaseDir, outputDir;
};

class ByteOrderMarkTest : public ::testing::TestWithParam<MarkCase> {};

// Goes through a real file, because the mark is dropped while the header is read, before any line
// is parsed.
TEST_P(ByteOrderMarkTest, OnlyAWholeMarkAtTheVeryStartIsSkipped) {
  const MarkCase& c = GetParam();
  const Configuration configuration = ReadConfiguration(c.bytes);
  EXPECT_EQ(Text(configuration.settings.fileBaseDir), c.fileBaseDir);
  EXPECT_EQ(Text(configuration.settings.outputDir), c.outputDir);
}

// The UTF-8 byte order mark, three bytes long.
const std::string kMark = "\xEF\xBB\xBF";

// In the long row 303 bytes come before the line end: the mark is passed over, 255 of the 300
// letters are kept, and no room is left for a slash. Behind a space the mark is not at the start,
// so it stays as text although the space itself is trimmed away later. Two of the three bytes are
// no match, and both remain in the directory.
INSTANTIATE_TEST_SUITE_P(
    Rows, ByteOrderMarkTest,
    ::testing::Values(MarkCase{"before_line_1", kMark + "/dirs\r\n/out\r\ni.htm\r\n", "/dirs/", "/out/"},
                      // The 255 bytes of line 1 are counted after the mark.
                      MarkCase{"line_1_keeps_255_bytes_after_it", kMark + std::string(300, 'd') + "\r\n/out\r\n",
                               std::string(255, 'd'), "/out/"},
                      MarkCase{"alone_leaves_line_1_empty", kMark, "/", "/"},
                      MarkCase{"after_a_space_is_text", " " + kMark + "/dirs\r\n", kMark + "/dirs/", "/"},
                      MarkCase{"on_line_2_is_text", "/dirs\r\n" + kMark + "/out\r\n", "/dirs/", kMark + "/out/"},
                      MarkCase{"two_of_its_bytes_are_text", "\xEF\xBB/dirs\r\n", "\xEF\xBB/dirs/", "/"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fbpage
