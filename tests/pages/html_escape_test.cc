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
// the high bit set); it leaves the bytes past the count and the slack alone,
// and reads nothing past the text (the bytes after it would be escaped).
TEST(HtmlEscapeTest, AgreesWithTheRuleAtEveryPositionAndLength) {
  const std::string fillers = "ab'$=?.\xA6\xBC\xA2 ~\x7F%;:\x00"s;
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

TEST(HtmlEscapeTest, HrefNamesKeepOnlyTheSafeBytes) {
  std::string out(64, '#');
  const std::size_t used = PutHrefName(out.data(), "a b&c%~\xff");
  EXPECT_EQ(out.substr(0, used), "a%20b&amp;c%25~%FF");
}

}  // namespace
}  // namespace fbpage
