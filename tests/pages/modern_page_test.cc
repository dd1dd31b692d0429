/*
 * Checks the modern area and index pages against exact expected bytes, from single texts up to
 * whole page parts. Functions that write into a caller's buffer and return a length are run
 * through Put, for a text form, or Line, for a file's line, which turn the result into a string.
 * Page starts, ends, slots and index lines come back by value and are compared directly. Where a
 * page part is not spelled out in full, Count shows that a tag stands there exactly once or not at
 * all. The tests share no state and can run in any order.
 */
#include "pages/modern_page.h"

#include <gtest/gtest.h>

#include <string>

#include "html_reference.h"
#include "pages/html_escape.h"

namespace fbpage {
namespace {

// The buffer is sized for the worst case, every byte in its longest form, plus the slack a writer
// may use past its result. The returned length then cuts the string to the text itself.
template <typename PutForm>
std::string Put(PutForm put, std::string_view text) {
  std::string out(text.size() * kLongestForm + kPutSlack, '\0');
  out.resize(put(out.data(), text));
  return out;
}

// How many times `part` stands in `text`.
std::size_t Count(const std::string& text, std::string_view part) {
  // The search resumes one byte after each match, so overlapping matches count too: "aa" stands
  // twice in "aaa".
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The array starts uninitialised. compose runs while the constructor's arguments are evaluated, so
// the line is in place before the string copies it, and only the returned length is copied.
template <typename Compose>
std::string Line(Compose compose) {
  char space[kLineSpace];
  return std::string(space, compose(space));
}

TEST(ModernText, FileBaseTextGoesInAsUtf8EscapedAtEveryPosition) {
  // Every byte once, then texts of many lengths with a byte that needs a
  // form at every place, so that the sixteen- and eight-byte paths both
  // meet one.
  std::string every;
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would not
  // end.
  for (int c = 0; c < 256; ++c) every += static_cast<char>(c);
  EXPECT_EQ(Put(PutHtmlUtf8, every), testing::HtmlUtf8ByteByByte(every));
  EXPECT_EQ(Put(PutHtmlUtf8, "\xC9\xCD\xBB \xB0\xB1\xB2 a&b<c>\"\t"), "╔═╗ ░▒▓ a&amp;b&lt;c&gt;&quot;\t");
  // Up to 40 bytes makes room for two groups of sixteen and one of eight, with shorter tails on
  // the way.
  for (std::size_t length = 1; length <= 40; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      // One or two of each kind: characters with a named reference, control bytes shown as glyphs,
      // and a high byte that becomes several bytes of UTF-8.
      for (const char special : {'&', '"', '\x01', '\x7F', '\xDB'}) {
        std::string text(length, 'x');
        text[at] = special;
        ASSERT_EQ(Put(PutHtmlUtf8, text), testing::HtmlUtf8ByteByByte(text)) << length << " " << at;
      }
    }
  }
}

// The choice is made for the text as a whole. In the third row C3 A9 alone would be a valid é, but
// the 8E before it is not valid UTF-8, so those two bytes are read as CP437 as well and give ├⌐.
TEST(ModernText, SysopTextIsKeptWhenUtf8AndReadAsCp437Otherwise) {
  const struct {
    const char* name;
    // A literal is split where a hex digit follows an escape: "\x01b" would be read as one escape,
    // not as 0x01 and a b.
    std::string text;
    std::string want;
  } cases[] = {
      {"plain text, the four escaped", "Games & <Demos> \"new\"", "Games &amp; &lt;Demos&gt; &quot;new&quot;"},
      {"two-, three- and four-byte UTF-8 kept", "Caf\xC3\xA9 \xE2\x98\xBA \xF0\x9F\x98\x80",
       "Caf\xC3\xA9 \xE2\x98\xBA \xF0\x9F\x98\x80"},
      {"a lone CP437 byte makes the whole text CP437", "\x8E" "ra \xC3\xA9", "Ära ├⌐"},
      {"an overlong form is no UTF-8", "\xC0\x80", "└Ç"},
      {"a surrogate is no UTF-8", "\xED\xA0\x80", "φáÇ"},
      {"a sequence cut at the end is no UTF-8", "ab\xE2\x98", "abΓÿ"},
      {"control bytes as their CP437 glyphs", "a\x01" "b", "a☺b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Put(PutSysopText, c.text), c.want);
  }
}

// The space is percent-encoded, while the ampersand stays and is only escaped for HTML.
TEST(ModernText, PagePathsArePercentEncodedButKeepTheirSlashes) {
  EXPECT_EQ(Put(PutHrefPath, "areas/my page&1.htm"), "areas/my%20page&amp;1.htm");
}

TEST(ModernAreaPage, StartDeclaresTheDocumentAndLeavesTheTotalsSlot) {
  const PageLook look{"de", ""};
  const AreaPageStart start = ModernAreaStart(look, "Games & Demos", "index page.htm");
  const std::string& lines = start.lines;
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(lines.rfind("<!DOCTYPE html>\r\n<html lang=\"de\">\r\n<head>\r\n<meta charset=\"utf-8\">\r\n", 0), 0u);
  EXPECT_EQ(Count(lines, "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"), 1u);
  EXPECT_EQ(Count(lines, "<title>Games &amp; Demos</title>"), 1u);
  EXPECT_EQ(Count(lines, "<h1>"), 1u);
  // Together with the count above, this shows that the title is the page's only h1.
  EXPECT_EQ(Count(lines, "<h1>Games &amp; Demos</h1>"), 1u);
  EXPECT_EQ(Count(lines, "<nav><a href=\"index%20page.htm\">All file areas</a></nav>"), 1u);
  EXPECT_EQ(Count(lines, "<style>\r\n" + std::string(kModernStylesheet) + "\r\n</style>"), 1u);
  EXPECT_EQ(Count(lines, "<link"), 0u);
  // Checked first because substr throws when its position lies past the end.
  ASSERT_LE(start.totalsAt + kTotalsSlotSize, lines.size());
  // The slot begins right after the heading's line; 7 is the length of its closing tag with CR and
  // LF.
  EXPECT_EQ(lines.substr(start.totalsAt - 7, 7), "</h1>\r\n");
  EXPECT_EQ(lines.substr(start.totalsAt, kTotalsSlotSize), std::string(kTotalsSlotSize, ' '));
  EXPECT_EQ(lines.substr(start.totalsAt + kTotalsSlotSize), "\r\n<ul class=\"files\">\r\n");
}

// The address is escaped for HTML but not percent-encoded, so its query keeps the ? and =.
TEST(ModernAreaPage, TheSysopsStylesheetIsLinkedInsteadOfTheBuiltInOne) {
  const std::string lines = ModernAreaStart(PageLook{"en", "/css/bbs.css?v=2&dark"}, "T", "index.htm").lines;
  EXPECT_EQ(Count(lines, "<link rel=\"stylesheet\" href=\"/css/bbs.css?v=2&amp;dark\">"), 1u);
  EXPECT_EQ(Count(lines, "<style>"), 0u);
}

// ModernTotalsSlot must fill the slot exactly, so that it can replace the blanks without moving
// the bytes after them. The widest totals make a line of 87 bytes: 65 of text and 22 of tags.
TEST(ModernAreaPage, TotalsFillTheirSlotAndCloseThePage) {
  const struct {
    const char* name;
    AreaTotals totals;
    std::string text;
  } cases[] = {
      {"no files", {0, 0}, "0 files, 0 bytes"},
      {"one file", {1, 1234}, "1 file, 1,234 bytes"},
      {"counts grouped, past 32 bits", {70000, 4294967296LL}, "70,000 files, 4,294,967,296 bytes"},
      {"the widest totals", {INT64_MAX, INT64_MIN},
       "9,223,372,036,854,775,807 files, -9,223,372,036,854,775,808 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string line = "<p class=\"totals\">" + c.text + "</p>";
    const std::string slot = ModernTotalsSlot(c.totals);
    ASSERT_EQ(slot.size(), kTotalsSlotSize);
    EXPECT_EQ(slot, line + std::string(kTotalsSlotSize - line.size(), ' '));
    // The page's end carries the same line without the padding.
    EXPECT_EQ(ModernAreaEnd(c.totals, "index.htm"),
              "</ul>\r\n" + line + "\r\n</main>\r\n<nav><a href=\"index.htm\">All file areas</a></nav>\r\n"
                                   "</body>\r\n</html>\r\n");
  }
}

TEST(ModernAreaPage, FileLinesEscapeEveryTextAndKeepExtendedLinesAsTheyAre) {
  // The name appears in two forms, percent-encoded in the link and escaped where shown; the prefix
  // is only escaped, so its spaces stay.
  EXPECT_EQ(Line([](char* s) { return ComposeModernLinkLine(s, ShortText("/dl/a&b \"x\"/"), "MY FILE#1.ZIP"); }),
            "<li><a href=\"/dl/a&amp;b &quot;x&quot;/MY%20FILE%231.ZIP\">MY FILE#1.ZIP</a>");
  // The link keeps the stored bytes, 8E as %8E, while the shown name is converted to UTF-8.
  EXPECT_EQ(Line([](char* s) { return ComposeModernLinkLine(s, ShortText("/dl/"), "\x8E\xB0.TXT"); }),
            "<li><a href=\"/dl/%8E%B0.TXT\">Ä░.TXT</a>");
  EXPECT_EQ(Line([](char* s) { return ComposeModernSizeLine(s, "1048576"); }),
            "<span class=\"size\">1,048,576 bytes</span>");
  EXPECT_EQ(Line([](char* s) { return ComposeModernDescriptionLine(s, "Doom <shareware> & more"); }),
            "<p>Doom &lt;shareware&gt; &amp; more</p></li>");
  EXPECT_EQ(Line([](char* s) { return ComposeModernDescriptionLine(s, ""); }), "</li>")
      << "no empty paragraph for a file without a description";
  // The last argument marks the final extended line: only then are the pre and the list item
  // closed.
  EXPECT_EQ(Line([](char* s) { return ComposeModernExtendedLine(s, "\xBA  two  spaces\t\xBA", false); }),
            "║  two  spaces\t║");
  EXPECT_EQ(Line([](char* s) { return ComposeModernExtendedLine(s, "", true); }), "</pre></li>");
}

TEST(ModernAreaPage, LongestFileLinesFitTheirSpace) {
  const std::string link = Line([](char* s) {
    return ComposeModernLinkLine(s, ShortText(std::string(255, '"')), std::string(255, '"'));
  });
  // 255 from the prefix and 255 from the shown name; the name in the link gives the %22 forms
  // instead. That is 3,825 bytes before the markup, all of which kLineSpace must hold.
  EXPECT_EQ(Count(link, "&quot;"), 510u);
  EXPECT_EQ(Count(link, "%22"), 255u);
  EXPECT_EQ(link.substr(link.size() - 4), "</a>");
  const std::string extended =
      Line([](char* s) { return ComposeModernExtendedLine(s, std::string(255, '"'), true); });
  EXPECT_EQ(extended, [] {
    std::string want;
    for (int i = 0; i < 255; ++i) want += "&quot;";
    return want + "</pre></li>";
  }());
}

TEST(ModernIndexPage, EachAreaIsOneLineAndAMissingOneHasNoLink) {
  const std::string start = ModernIndexStart(PageLook{});
  EXPECT_EQ(start.rfind("<!DOCTYPE html>\r\n<html lang=\"en\">", 0), 0u);
  EXPECT_EQ(Count(start, "<title>File Area Listing</title>"), 1u);
  // 48 is the length of the expected ending: 28 bytes for the heading's line and 20 for the
  // list's.
  EXPECT_EQ(start.substr(start.size() - 48), "<h1>File Area Listing</h1>\r\n<ul class=\"areas\">\r\n");

  AreaSummary uploads{"up loads.htm", "Uploads & more", true, {4, 3449965}, "2023-11-15"};
  EXPECT_EQ(ModernIndexLine(uploads),
            "<li><a href=\"up%20loads.htm\">Uploads &amp; more</a> <span class=\"facts\">4 files, 3,449,965 "
            "bytes, newest 2023-11-15</span></li>\r\n");
  // Without a newest date the ", newest" part is left out altogether.
  uploads.newest.clear();
  uploads.totals = {1, 0};
  EXPECT_EQ(ModernIndexLine(uploads),
            "<li><a href=\"up%20loads.htm\">Uploads &amp; more</a> <span class=\"facts\">1 file, 0 bytes</span>"
            "</li>\r\n");
  // With the flag false the page name goes unused, and "not available" replaces the totals.
  const AreaSummary news{"news.htm", "News <soon>", false, {}, ""};
  EXPECT_EQ(ModernIndexLine(news),
            "<li><span>News &lt;soon&gt;</span> <span class=\"facts\">not available</span></li>\r\n");
  EXPECT_EQ(ModernIndexEnd(), "</ul>\r\n</main>\r\n</body>\r\n</html>\r\n");
}

}  // namespace
}  // namespace fbpage
