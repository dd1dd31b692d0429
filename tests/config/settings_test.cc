/*
 * Checks how the settings text is parsed, how the parsed settings are held against the configured
 * areas, and how an error becomes one line of output. Texts are given inline, so a line number
 * expected in a test is found by counting the line ends in its string, from 1. Good texts go
 * through a helper that reports a parse error, and bad ones go straight to the parser so that the
 * error itself can be compared. The check against the areas needs settings that parsed without
 * error, so its rows parse first.
 */
#include "config/settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fbpage {
namespace {

// Returns the settings even when parsing failed: the error is recorded as a test failure and the
// caller's own checks still run.
Settings Parsed(const std::string& text) {
  Settings settings;
  const SettingsError error = ParseSettings(text, settings);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and so does not compile in a
  // function that returns Settings.
  EXPECT_FALSE(error.failed()) << error.line << ": " << error.what;
  return settings;
}

TEST(ParseSettingsTest, ReadsEverySettingOfAFullFile) {
  // One text mixes the forms the parser must accept: a byte order mark before the first comment,
  // CRLF and LF line ends, section and key names in other case, blanks around values, and a last
  // line without a line end.
  const Settings s = Parsed(
      "\xEF\xBB\xBF; what is new\r\n"
      "[Pages]\r\n"
      "  columns = date , downloads,uploader\r\n"
      "date_format=%d %b %Y\r\n"
      "ORDER = newest\r\n"
      "\r\n"
      "[area:Uploads]\n"
      "order = name\n"
      "[new]\n"
      "page = new.htm\n"
      "days = 0\n"
      "most = 10000\n"
      "title = New; and = more\n"
      "[feed]\n"
      "file = new.xml\n"
      "base_url = https://bbs.example.org/files/\n"
      "title =\n"
      "[json]\n"
      "file = files.json");
  EXPECT_TRUE(s.present);
  // The columns keep the order they are written in, and the blanks around the commas are dropped.
  EXPECT_EQ(s.columns, (std::vector<Column>{Column::kDate, Column::kDownloads, Column::kUploader}));
  EXPECT_EQ(s.dateFormat, "%d %b %Y");
  EXPECT_EQ(s.order, Order::kNewest);
  ASSERT_EQ(s.areas.size(), 1u);
  EXPECT_EQ(s.areas[0].code, "Uploads");
  EXPECT_EQ(s.areas[0].line, 7);
  // The area's code matches whatever its case, so Uploads gives its own order to UPLOADS; GAMES
  // has no section and falls back to the order in [pages].
  EXPECT_EQ(OrderFor(s, "UPLOADS"), Order::kName);
  EXPECT_EQ(OrderFor(s, "GAMES"), Order::kNewest);
  EXPECT_EQ(s.newPage.name, "new.htm");
  EXPECT_EQ(s.newPage.line, 10);
  // 0 days and 10000 entries are the ends of the accepted ranges; the bad rows below try -1 and
  // 10001, just outside them.
  EXPECT_EQ(s.newDays, 0u);
  EXPECT_EQ(s.newMost, 10000u);
  // Only the first equals sign parts key from value, and a semicolon inside a value starts no
  // comment.
  EXPECT_EQ(s.newTitle, "New; and = more");
  EXPECT_EQ(s.feedFile.name, "new.xml");
  EXPECT_EQ(s.feedBaseUrl, "https://bbs.example.org/files/");
  // An empty title is accepted, unlike an empty date pattern, file name or stylesheet, which are
  // errors.
  EXPECT_EQ(s.feedTitle, "");
  EXPECT_EQ(s.jsonFile.name, "files.json");
  EXPECT_EQ(s.jsonFile.line, 19);
}

TEST(ParseSettingsTest, ReadsTheLayoutAndWhatTheModernPagesDeclare) {
  const Settings s = Parsed("[pages]\nlayout = modern\nlanguage = sr-Latn-RS\nstylesheet = /css/bbs.css?v=2&x=1\n");
  EXPECT_EQ(s.layout, Layout::kModern);
  EXPECT_EQ(s.language, "sr-Latn-RS");
  EXPECT_EQ(s.stylesheet, "/css/bbs.css?v=2&x=1");
  EXPECT_EQ(Parsed("[pages]\nlayout = classic\n").layout, Layout::kClassic);
  // A section line with no keys under it changes nothing.
  const Settings defaults = Parsed("[pages]\n");
  EXPECT_EQ(defaults.layout, Layout::kClassic);
  EXPECT_EQ(defaults.language, "en");
  EXPECT_EQ(defaults.stylesheet, "");
}

TEST(ParseSettingsTest, AnEmptyFileKeepsEveryDefault) {
  const Settings s = Parsed("; nothing set\n\n");
  // Set even though the text holds no setting, so it cannot be used to tell whether anything was
  // configured.
  EXPECT_TRUE(s.present);
  EXPECT_TRUE(s.columns.empty());
  EXPECT_EQ(s.dateFormat, "");
  EXPECT_EQ(s.order, Order::kDefault);
  EXPECT_FALSE(s.newPage.asked());
  EXPECT_FALSE(s.feedFile.asked());
  EXPECT_FALSE(s.jsonFile.asked());
  EXPECT_EQ(s.newDays, 30u);
  EXPECT_EQ(s.newMost, 200u);
}

struct BadCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::string text;
  int line;
  // Compared as a whole, so rewording a message in the parser means changing its row here.
  std::string what;
};

class BadSettingsTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadSettingsTest, NamesTheLineAndWhatIsWrong) {
  const BadCase& c = GetParam();
  Settings settings;
  const SettingsError error = ParseSettings(c.text, settings);
  EXPECT_EQ(error.line, c.line);
  EXPECT_EQ(error.what, c.what);
}

// Values are case-sensitive though section and key names are not: "Modern" is refused. The missing
// base_url is reported at the feed's file line, yet it can be known only after the whole text is
// read, since base_url may follow file, as in the full text above.
INSTANTIATE_TEST_SUITE_P(
    Rows, BadSettingsTest,
    ::testing::Values(
        BadCase{"unknown_section", "; x\n[page]\n", 2, "unknown section [page]"},
        BadCase{"unknown_key", "[pages]\ncolumn = date\n", 2, "unknown setting \"column\" in [pages]"},
        BadCase{"key_of_another_section", "[new]\nbase_url = https://x/\n", 2,
                "unknown setting \"base_url\" in [new]"},
        BadCase{"setting_before_any_section", "order = name\n", 1, "setting \"order\" stands before any [section]"},
        BadCase{"line_without_equals", "[pages]\norder name\n", 2,
                "a line must be [section], key = value or a ; comment"},
        BadCase{"unclosed_section", "[pages\n", 1, "a section line must end with \"]\""},
        BadCase{"area_without_code", "[area: ]\n", 1, "an area section needs an area code"},
        BadCase{"unknown_area_key", "[area:X]\ncolumns = date\n", 2, "unknown setting \"columns\" in [area:X]"},
        BadCase{"bad_order", "[pages]\norder = oldest\n", 2, "order must be name, newest or index, not \"oldest\""},
        BadCase{"bad_column", "[pages]\ncolumns = date, size\n", 2,
                "a column must be date, downloads or uploader, not \"size\""},
        BadCase{"column_twice", "[pages]\ncolumns = date,date\n", 2, "column \"date\" given twice"},
        BadCase{"key_twice", "[new]\ndays = 3\ndays = 4\n", 3, "days given twice in [new]"},
        BadCase{"bad_date_conversion", "[pages]\ndate_format = %Y-%Q\n", 2, "%Q is no date conversion"},
        BadCase{"lone_percent", "[pages]\ndate_format = %Y %\n", 2, "the date pattern ends in a lone %"},
        BadCase{"empty_date_pattern", "[pages]\ndate_format =\n", 2, "an empty date pattern"},
        BadCase{"days_not_a_number", "[new]\ndays = 30d\n", 2, "\"30d\" is no whole number from 0 to 36500"},
        BadCase{"most_zero", "[new]\nmost = 0\n", 2, "\"0\" is no whole number from 1 to 10000"},
        BadCase{"most_too_large", "[new]\nmost = 10001\n", 2, "\"10001\" is no whole number from 1 to 10000"},
        BadCase{"negative_days", "[new]\ndays = -1\n", 2, "\"-1\" is no whole number from 0 to 36500"},
        BadCase{"empty_page_name", "[new]\npage =\n", 2, "an empty file name"},
        BadCase{"relative_base_url", "[feed]\nbase_url = /files/\n", 2,
                "base_url must be an absolute http or https URL, not \"/files/\""},
        BadCase{"base_url_without_host", "[feed]\nbase_url = https:///x\n", 2,
                "base_url must be an absolute http or https URL, not \"https:///x\""},
        BadCase{"bad_layout", "[pages]\nlayout = Modern\n", 2, "layout must be classic or modern, not \"Modern\""},
        BadCase{"language_with_a_space", "[pages]\nlanguage = en US\n", 2,
                "language must be a language tag such as en or de-CH, not \"en US\""},
        BadCase{"language_of_one_letter", "[pages]\nlanguage = e\n", 2,
                "language must be a language tag such as en or de-CH, not \"e\""},
        BadCase{"language_with_an_empty_subtag", "[pages]\nlanguage = de--CH\n", 2,
                "language must be a language tag such as en or de-CH, not \"de--CH\""},
        BadCase{"language_with_a_quote", "[pages]\nlanguage = en\"\n", 2,
                "language must be a language tag such as en or de-CH, not \"en\"\""},
        BadCase{"empty_stylesheet", "[pages]\nstylesheet =\n", 2, "an empty stylesheet address"},
        BadCase{"stylesheet_with_a_quote", "[pages]\nstylesheet = a\"b.css\n", 2,
                "stylesheet holds a character a URL cannot hold"},
        BadCase{"feed_without_base_url", "[feed]\nfile = new.xml\n", 2,
                "a feed needs base_url in [feed]: its links must be absolute"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST(CheckAgainstAreasTest, EveryFileAskedForHasAPathOfItsOwn) {
  // Codes and pages go together by position: games.htm is second, so the message names GAMES, the
  // second code.
  const std::vector<std::string> codes = {"UPLOADS", "GAMES"};
  const std::vector<std::string> pages = {"uploads.htm", "games.htm"};
  const struct {
    const char* name;
    std::string text;
    int line;
    std::string what;
  } rows[] = {
      {"distinct names pass", "[new]\npage = new.htm\n[json]\nfile = files.json\n", 0, ""},
      {"the index page", "[new]\npage = index.htm\n", 2, "index.htm is the index page"},
      {"an area's page", "[json]\n\nfile = games.htm\n", 3, "games.htm is the page of area GAMES"},
      {"two settings", "[new]\npage = new.htm\n[json]\nfile = new.htm\n", 4, "new.htm is named on line 2 already"},
      {"a configured area, case ignored", "[area:uploads]\norder = newest\n", 0, ""},
      {"an area not configured", "[area:UPLOADZ]\norder = newest\n", 1, "no area UPLOADZ in the configuration"},
  };
  for (const auto& row : rows) {
    // The rows share one test, so this puts the row's name into each failure message.
    SCOPED_TRACE(row.name);
    Settings settings;
    // Ends the whole test if a row's text does not parse, leaving the later rows unrun; each text
    // here must be sound by itself and fail, if at all, only against the areas.
    ASSERT_FALSE(ParseSettings(row.text, settings).failed());
    const SettingsError error = CheckAgainstAreas(settings, codes, pages, "index.htm");
    EXPECT_EQ(error.line, row.line);
    EXPECT_EQ(error.what, row.what);
  }
}

TEST(ParseSettingsTest, TheShippedExampleIsSound) {
  std::ifstream file(FBPAGE_INI_EXAMPLE);
  // Stops here if the file cannot be opened; otherwise an empty text would be parsed and the
  // checks below would fail for a misleading reason.
  ASSERT_TRUE(file.is_open()) << FBPAGE_INI_EXAMPLE;
  // The extra parentheses around the first argument keep this from being read as a function
  // declaration.
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const Settings s = Parsed(text);
  // These values repeat the example file's own, so changing them there means changing them here.
  EXPECT_EQ(s.newPage.name, "new.htm");
  EXPECT_EQ(s.feedFile.name, "new.xml");
  EXPECT_EQ(s.jsonFile.name, "files.json");
  EXPECT_EQ(s.columns, (std::vector<Column>{Column::kDate, Column::kDownloads}));
}

TEST(SettingsErrorLineTest, NamesThePathAndTheLineWhenThereIsOne) {
  EXPECT_EQ(SettingsErrorLine("/etc/fbpage/fbpage.ini", {3, "unknown section [x]"}),
            "fbpage: /etc/fbpage/fbpage.ini:3: unknown section [x]\n");
  EXPECT_EQ(SettingsErrorLine("fbpage.ini", {0, "Permission denied"}), "fbpage: fbpage.ini: Permission denied\n");
}

}  // namespace
}  // namespace fbpage
