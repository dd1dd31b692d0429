#include "pages/page_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html_reference.h"
#include "test_text.h"
#include "text/numbers.h"

namespace fbpage {
namespace {

using testing::Text;

// The two lines an entry's page lines are composed as in a run: in place,
// in a space of the size the page writer gives.
std::string LinkLine(const ShortText& prefix, const ShortText& name, const ShortText& size) {
  char space[kLineSpace];
  return std::string(space, ComposeLinkLine(space, prefix, name.view(), size.view()));
}

std::string LinkLine(const std::string& prefix, const std::string& name, const std::string& size) {
  return LinkLine(ShortText(prefix), ShortText(name), ShortText(size));
}

std::string AreaTitleLine(const ShortText& title) {
  char space[kLineSpace];
  return std::string(space, ComposeAreaTitleLine(space, title));
}

std::string AreaHeadingLine(const ShortText& title) {
  char space[kLineSpace];
  return std::string(space, ComposeAreaHeadingLine(space, title));
}

std::string DescriptionLine(std::string_view text) {
  char space[kLineSpace];
  return std::string(space, ComposeDescriptionLine(space, text));
}

// A link line with an empty size, around its href and shown name.
std::string NameLink(const std::string& href, const std::string& shown) {
  return "<pre><a href=\"" + href + "\">" + shown + "</a>     filesize: <b></b></pre>";
}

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
    EXPECT_EQ(LinkLine("", c.fileName, ""), NameLink(c.href, testing::HtmlEscapedByteByByte(c.fileName)));
  }
}

TEST(PageLines, HtmlEscapingCoversTheFourSpecialCharacters) {
  EXPECT_EQ(DescriptionLine("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e'f<br>");
}

TEST(PageLines, EscapingAgreesWithTheRuleAtEveryPositionLengthAndRoom) {
  // Texts are passed many bytes at a time; the fillers are near misses of the
  // four (one bit away, or with the high bit set). The size text is escaped
  // after prefixes of many lengths, past 255 bytes too: the line holds it
  // whole.
  const std::string fillers = "ab'$=?.\xA6\xBC\xA2 ~\x7F%;:";
  std::vector<std::size_t> prefixes = {0, 100, 150};
  for (std::size_t held = 170; held <= 214; ++held) prefixes.push_back(held);
  for (const std::size_t held : prefixes) {
    const std::string prefix(held, 'h');
    for (std::size_t length = 0; length <= 40; ++length) {
      for (std::size_t at = 0; at <= length; ++at) {
        for (const char special : {'&', '<', '>', '"'}) {
          std::string text;
          for (std::size_t i = 0; i < length; ++i) text += fillers[(i + at) % fillers.size()];
          if (at < length) text[at] = special;
          if (length > 20) text[length - 3] = '<';  // a second one, further on
          const std::string grouped = Text(GroupThousands(ShortText(text)));
          const std::string want = ("<pre><a href=\"" + prefix + "\"></a>     filesize: <b>" +
                                    testing::HtmlEscapedByteByByte(grouped) + "</b></pre>");
          ASSERT_EQ(LinkLine(prefix, "", text), want)
              << "held " << held << " length " << length << " at " << at << " special " << special;
        }
        if (held == 0) {
          ASSERT_EQ(DescriptionLine(std::string(length, '"')),
                    testing::HtmlEscapedByteByByte(std::string(length, '"')) + "<br>");
        }
      }
    }
  }
}

TEST(PageLines, EscapedTextsGoIntoTheirLinesWhole) {
  std::string lessThan;
  for (int i = 0; i < 100; ++i) lessThan += "&lt;";
  EXPECT_EQ(DescriptionLine(std::string(100, '<')), lessThan + "<br>");
  std::string shades;
  for (int i = 0; i < 255; ++i) shades += "&#9617;";
  EXPECT_EQ(DescriptionLine(ShortText(std::string(300, '\xB0')).view()), shades + "<br>")
      << "the text keeps its first 255 bytes, the line all of their references";

  std::string spaces;
  for (int i = 0; i < 200; ++i) spaces += "%20";
  const std::string href = LinkLine("h", std::string(200, ' '), "");
  EXPECT_EQ(href.substr(0, 15 + spaces.size() + 2), "<pre><a href=\"h" + spaces + "\">");
}

TEST(PageLines, LinkLineGroupsTheStoredSizeText) {
  EXPECT_EQ(LinkLine("/dl/", "README.TXT", "1234"),
            "<pre><a href=\"/dl/README.TXT\">README.TXT</a>     filesize: <b>1,234</b></pre>");
  EXPECT_EQ(LinkLine("/a&b/", "X.Z", "-12<4"),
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
