#include "pages/html_escape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html_reference.h"

namespace fbpage {
namespace {

using namespace std::string_literals;
using testing::HtmlEscapedByteByByte;

// Escaping agrees with the rule byte by byte, for texts on both sides of
// whole groups of eight and sixteen with the four at every position
// (and a second one further on), among near misses (one bit away, or with
// the high bit set) and the bytes at the edges of plain (0x1F, 0x20, 0x7E,
// 0x7F, 0x80, TAB, NUL); it leaves the bytes past the count and the slack
// alone, and reads nothing past the text (the bytes after it would be escaped).
TEST(HtmlEscapeTest, AgreesWithTheRuleAtEveryPositionAndLength) {
  const std::string fillers = "ab'$=?.\xA6\xBC\xA2 ~\x7F%;:\x00\x1F\x80\t\x01\xFF"s;
  {
    for (std::size_t length = 0; length <= 40; ++length) {
      for (std::size_t at = 0; at <= length; ++at) {
        for (const char special : {'&', '<', '>', '"'}) {
          std::string text;
          for (std::size_t i = 0; i < length; ++i) text += fillers[(i + at) % fillers.size()];
          if (at < length) text[at] = special;
          if (length > 20) text[length - 3] = '>';
          const std::string stored = text + std::string(16, '&');  // past the text: must not be seen
          const std::string_view view(stored.data(), length);
          std::string out(length * kLongestForm + 2 * kPutSlack, '#');
          const std::size_t used = PutHtmlEscaped(out.data(), view);
          const std::string want = HtmlEscapedByteByByte(view);
          ASSERT_EQ(out.substr(0, used), want) << "length " << length << " at " << at << " " << special;
          ASSERT_EQ(out.substr(used + kPutSlack), std::string(out.size() - used - kPutSlack, '#'))
              << "wrote past its slack, length " << length;
        }
      }
    }
  }
}

// Every text of up to nine bytes over a plain letter and three of the four:
// entities next to each other, at both ends and across a group's end.
TEST(HtmlEscapeTest, EveryShortTextOverFourBytesAgreesWithTheRule) {
  constexpr char kBytes[] = {'a', '&', '<', '"'};
  std::string out(9 * kLongestForm + kPutSlack, '#');
  for (std::size_t length = 0; length <= 9; ++length) {
    std::string text(length, 'a');
    for (std::size_t n = 0; n < (std::size_t{1} << (2 * length)); ++n) {
      for (std::size_t i = 0; i < length; ++i) text[i] = kBytes[(n >> (2 * i)) & 3];
      const std::size_t used = PutHtmlEscaped(out.data(), text);
      ASSERT_EQ(out.substr(0, used), HtmlEscapedByteByByte(text)) << text;
    }
  }
}

std::string Escaped(std::string_view text) {
  std::string out(text.size() * kLongestForm + kPutSlack, '#');
  return out.substr(0, PutHtmlEscaped(out.data(), text));
}

// The references against the glyphs of the printed code page (in the test
// support), for every byte from 0x80 on, each alone and all in one text.
TEST(HtmlEscapeTest, EveryHighByteIsItsCp437Character) {
  std::string all, want;
  for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
    const std::string text(1, static_cast<char>(byte));
    const std::string reference = "&#" + std::to_string(testing::Cp437Glyph(static_cast<unsigned char>(byte))) + ";";
    EXPECT_EQ(Escaped(text), reference) << "byte " << byte;
    all += text;
    want += reference;
  }
  EXPECT_EQ(Escaped(all), want);
  EXPECT_EQ(Escaped("\xB0\xB1\xB2"), "&#9617;&#9618;&#9619;");
  EXPECT_EQ(Escaped("caf\x82"), "caf&#233;");
}

TEST(HtmlEscapeTest, ControlBytesAreTheirGlyphsButTabAndNul) {
  const struct {
    const char* name;
    std::string text;
    std::string escaped;
  } rows[] = {
      {"0x01 is a smiling face", "\x01", "&#9786;"},
      {"CR and LF do not end the line", "a\rb\nc", "a&#9834;b&#9689;c"},
      {"ESC and 0x1F", "\x1B\x1F", "&#8592;&#9660;"},
      {"DEL is a house", "\x7F", "&#8962;"},
      {"TAB stays", "a\tb", "a\tb"},
      {"NUL is dropped", "a\0b\0"s, "ab"},
      {"space and tilde are plain", " ~", " ~"},
  };
  for (const auto& row : rows) EXPECT_EQ(Escaped(row.text), row.escaped) << row.name;
  for (unsigned byte = 0x01; byte < 0x20; ++byte) {
    if (byte == '\t') continue;
    EXPECT_EQ(Escaped(std::string(1, static_cast<char>(byte))),
              "&#" + std::to_string(testing::Cp437Glyph(static_cast<unsigned char>(byte))) + ";")
        << "byte " << byte;
  }
}

TEST(HtmlEscapeTest, HrefNamesKeepOnlyTheSafeBytes) {
  std::string out(64, '#');
  const std::size_t used = PutHrefName(out.data(), "a b&c%~\xff");
  EXPECT_EQ(out.substr(0, used), "a%20b&amp;c%25~%FF");
}

}  // namespace
}  // namespace fbpage
