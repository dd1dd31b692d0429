#include "pages/page_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace fbpage {
namespace {

TEST(PageLines, HrefNamesArePercentEncodedThenEscaped) {
  const struct {
    const char* name;
    std::string fileName;
    std::string href;
  } cases[] = {
      {"letters, digits and unreserved marks stay", "Az09-._~.ZIP", "Az09-._~.ZIP"},
      {"sub-delimiters, colon and at stay", "!$'()*+,;=:@", "!$'()*+,;=:@"},
      {"an ampersand stays but is escaped", "A&B.ZIP", "A&amp;B.ZIP"},
      {"space, hash, percent, question mark", "A B#C%D?E", "A%20B%23C%25D%3FE"},
      {"quote, angle brackets, slash, backslash", "\"<>/\\", "%22%3C%3E%2F%5C"},
      {"control, NUL, DEL and high bytes, upper-case hex", std::string("\x01\x00\x7F\xFF\xE9", 5),
       "%01%00%7F%FF%E9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShortText line;
    AppendHrefName(line, c.fileName);
    EXPECT_EQ(line.view(), c.href);
  }
}

TEST(PageLines, HtmlEscapingCoversTheFourSpecialCharacters) {
  ShortText line;
  AppendHtmlEscaped(line, "a&b<c>d\"e'f");
  EXPECT_EQ(line.view(), "a&amp;b&lt;c&gt;d&quot;e'f");
}

TEST(PageLines, EscapedTextsAreStillCutAfter255Characters) {
  const ShortText description(std::string(100, '<'));  // 400 characters once escaped
  const ShortText line = DescriptionLine(description);
  ASSERT_EQ(line.size(), 255u);
  EXPECT_EQ(line.view().substr(0, 8), "&lt;&lt;");
  EXPECT_EQ(line.view().substr(252), "&lt") << "the cut may fall inside an entity";

  ShortText href;
  AppendHrefName(href, std::string(200, ' '));
  EXPECT_EQ(href.size(), 255u);
  EXPECT_EQ(href.view().substr(252), "%20");
}

TEST(PageLines, LinkLineGroupsTheStoredSizeText) {
  EXPECT_EQ(LinkLine(ShortText("/dl/"), ShortText("README.TXT"), ShortText("1234")).view(),
            "<pre><a href=\"/dl/README.TXT\">README.TXT</a>     filesize: <b>1,234</b></pre>");
  EXPECT_EQ(LinkLine(ShortText("/a&b/"), ShortText("X.Z"), ShortText("-12<4")).view(),
            "<pre><a href=\"/a&b/X.Z\">X.Z</a>     filesize: <b>-1,2&lt;4</b></pre>")
      << "the prefix is the sysop's own; the size is grouped, then escaped";
}

TEST(PageLines, TotalsLineCountsIn64Bits) {
  EXPECT_EQ(TotalsLine({0, 0}).view(), "<pre>total files: <b>0</b>    total bytes: <b>0</b></pre>");
  EXPECT_EQ(TotalsLine({70000, 4294967296LL}).view(),
            "<pre>total files: <b>70000</b>    total bytes: <b>4,294,967,296</b></pre>");
  EXPECT_EQ(TotalsLine({1, -5}).view(), "<pre>total files: <b>1</b>    total bytes: <b>-5</b></pre>");
}

TEST(PageLines, MissingAreaLineStartsWithCrAndIsCutAt255) {
  EXPECT_EQ(MissingAreaLine(ShortText("/bbs/GAMES")).view(), "\rarea: /bbs/GAMES doesn't exist!");
  const ShortText cut = MissingAreaLine(ShortText(std::string(250, 'p')));
  EXPECT_EQ(cut.size(), 255u);
  EXPECT_EQ(cut.view().substr(0, 7), "\rarea: ");
  EXPECT_EQ(cut.view().back(), 'p');
}

}  // namespace
}  // namespace fbpage
