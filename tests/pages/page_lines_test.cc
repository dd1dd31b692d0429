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
std::string LinkLine(const std::string& prefix, const std::string& name, const std::string& size) {
  char space[kLineSpace];
  return std::string(space, ComposeLinkLine(space, ShortText(prefix), ShortText(name), ShortText(size)));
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
  // after a prefix of every length that leaves the line part full or nearly
  // full, so every cut is met.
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
                                    testing::HtmlEscapedByteByByte(grouped) + "</b></pre>")
                                       .substr(0, 255);
          ASSERT_EQ(LinkLine(prefix, "", text), want)
              << "held " << held << " length " << length << " at " << at << " special " << special;
        }
        if (held == 0) {
          ASSERT_EQ(DescriptionLine(std::string(length, '"')),
                    (testing::HtmlEscapedByteByByte(std::string(length, '"')) + "<br>").substr(0, 255));
        }
      }
    }
  }
}

TEST(PageLines, EscapedTextsAreStillCutAfter255Characters) {
  const std::string line = DescriptionLine(std::string(100, '<'));  // 400 characters once escaped
  ASSERT_EQ(line.size(), 255u);
  EXPECT_EQ(line.substr(0, 8), "&lt;&lt;");
  EXPECT_EQ(line.substr(252), "&lt") << "the cut may fall inside an entity";

  const std::string href = LinkLine("h", std::string(200, ' '), "");  // 15 bytes, then 80 of %20
  EXPECT_EQ(href.size(), 255u);
  EXPECT_EQ(href.substr(252), "%20");
}

TEST(PageLines, LinkLineGroupsTheStoredSizeText) {
  EXPECT_EQ(LinkLine("/dl/", "README.TXT", "1234"),
            "<pre><a href=\"/dl/README.TXT\">README.TXT</a>     filesize: <b>1,234</b></pre>");
  EXPECT_EQ(LinkLine("/a&b/", "X.Z", "-12<4"),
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
