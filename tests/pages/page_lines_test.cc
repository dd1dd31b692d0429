#include "pages/page_lines.h"

#include <gtest/gtest.h>

#include <string>

#include "html_reference.h"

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

// The rule byte by byte after what the line holds, and the line keeps the
// first 255 bytes.
std::string EscapedByteByByte(const std::string& line, std::string_view text) {
  return (line + testing::HtmlEscapedByteByByte(text)).substr(0, 255);
}

TEST(PageLines, EscapingAgreesWithTheRuleAtEveryPositionLengthAndRoom) {
  // Texts are passed many bytes at a time; the fillers are near misses of the
  // four (one bit away, or with the high bit set), and the lines start out
  // empty, part full and nearly full, so every cut is met.
  const std::string fillers = "ab'$=?.\xA6\xBC\xA2 ~\x7F%;:";
  for (const std::size_t held : {0u, 100u, 200u, 230u, 238u, 241u, 247u, 250u, 254u, 255u}) {
    for (std::size_t length = 0; length <= 40; ++length) {
      for (std::size_t at = 0; at <= length; ++at) {
        for (const char special : {'&', '<', '>', '"'}) {
          std::string text;
          for (std::size_t i = 0; i < length; ++i) text += fillers[(i + at) % fillers.size()];
          if (at < length) text[at] = special;
          if (length > 20) text[length - 3] = '<';  // a second one, further on
          ShortText line(std::string(held, 'h'));
          AppendHtmlEscaped(line, text);
          ASSERT_EQ(line.view(), EscapedByteByByte(std::string(held, 'h'), text))
              << "held " << held << " length " << length << " at " << at << " special " << special;
        }
      }
    }
  }
}

TEST(PageLines, EscapedTextsGoIntoTheirLinesWhole) {
  std::string lessThan;
  for (int i = 0; i < 100; ++i) lessThan += "&lt;";
  EXPECT_EQ(DescriptionLine(ShortText(std::string(100, '<'))), lessThan + "<br>");
  std::string shades;
  for (int i = 0; i < 255; ++i) shades += "&#9617;";
  EXPECT_EQ(DescriptionLine(ShortText(std::string(300, '\xB0'))), shades + "<br>")
      << "the text keeps its first 255 bytes, the line all of their references";

  // The ShortText helpers still cut at 255.
  ShortText href;
  AppendHrefName(href, std::string(200, ' '));
  EXPECT_EQ(href.size(), 255u);
  EXPECT_EQ(href.view().substr(252), "%20");
}

TEST(PageLines, LinkLineGroupsTheStoredSizeText) {
  EXPECT_EQ(LinkLine(ShortText("/dl/"), ShortText("README.TXT"), ShortText("1234")),
            "<pre><a href=\"/dl/README.TXT\">README.TXT</a>     filesize: <b>1,234</b></pre>");
  EXPECT_EQ(LinkLine(ShortText("/a&b/"), ShortText("X.Z"), ShortText("-12<4")),
            "<pre><a href=\"/a&b/X.Z\">X.Z</a>     filesize: <b>-1,2&lt;4</b></pre>")
      << "the prefix is the sysop's own; the size is grouped, then escaped";
}

// A line past 255 bytes keeps its closing tags: the prefix, the name in
// both its forms and the size add up, each part whole.
TEST(PageLines, LinkLinePast255BytesKeepsEveryPart) {
  // Built by appends: GCC 12 warns wrongly about a literal plus a temporary string.
  const std::string prefix = std::string("/").append(150, 'p').append("/");
  const std::string name = std::string("A&B \xB0\x01").append(40, 'n').append(".ZIP");
  const std::string line = LinkLine(ShortText(prefix), ShortText(name), ShortText("12\r4"));
  const std::string want = "<pre><a href=\"" + prefix + "A&amp;B%20%B0%01" + std::string(40, 'n') + ".ZIP\">" +
                           "A&amp;B &#9617;&#9786;" + std::string(40, 'n') + ".ZIP" +
                           "</a>     filesize: <b>1,2&#9834;4</b></pre>";
  EXPECT_EQ(line, want);
  EXPECT_GT(line.size(), 255u);

  // Every part at its longest: 255 bytes each, every byte in its longest form.
  const std::string longest = LinkLine(ShortText(std::string(255, '/')), ShortText(std::string(255, '&')),
                                       ShortText(std::string(255, '\xDB')));
  std::string ampersands;
  for (int i = 0; i < 255; ++i) ampersands += "&amp;";
  // The grouped size keeps its first 255 bytes: 192 blocks and 63 commas.
  std::string size;
  for (int i = 0; i < 255; ++i) size += i % 4 == 3 ? "," : "&#9608;";
  EXPECT_EQ(longest, "<pre><a href=\"" + std::string(255, '/') + ampersands + "\">" + ampersands +
                         "</a>     filesize: <b>" + size + "</b></pre>");
}

TEST(PageLines, HeadingLinesHoldTitlesWhole) {
  const ShortText title(std::string(254, 't') + "X");
  EXPECT_EQ(AreaTitleLine(title), "<head><title>" + std::string(title.view()) + "</title></head>");
  EXPECT_EQ(AreaHeadingLine(title), "<body><h2><center>" + std::string(title.view()) + "</center></h2>");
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
