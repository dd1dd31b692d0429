#include "pages/page_lines.h"

#include "text/byte_groups.h"
#include "text/helpers.h"

namespace fbpage {
namespace {

bool StaysInHref(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-._~!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos;
}

// The bytes AppendEscapedByte changes.
bool NeedsEscape(char c) { return c == '&' || c == '<' || c == '>' || c == '"'; }

bool GroupNeedsEscape(std::uint64_t group) {
  return GroupHasByte(group, '&') || GroupHasByte(group, '<') || GroupHasByte(group, '>') ||
         GroupHasByte(group, '"');
}

// The count of leading bytes of `text` that go into a page unchanged.
std::size_t PlainPrefix(std::string_view text) {
  const std::size_t size = text.size();
  std::size_t n = 0;
  while (n + kGroupSize <= size && !GroupNeedsEscape(LoadGroup(text.data() + n))) n += kGroupSize;
  // Fewer than a group left: the last group, overlapping bytes already
  // passed, tells whether any of them needs escaping.
  if (n + kGroupSize > size && size >= kGroupSize && !GroupNeedsEscape(LoadGroup(text.data() + size - kGroupSize))) {
    return size;
  }
  while (n < size && !NeedsEscape(text[n])) ++n;
  return n;
}

void AppendEscapedByte(ShortText& line, char c) {
  switch (c) {
    case '&':
      line.Append("&amp;");
      break;
    case '<':
      line.Append("&lt;");
      break;
    case '>':
      line.Append("&gt;");
      break;
    case '"':
      line.Append("&quot;");
      break;
    default:
      line.Append(c);
  }
}

}  // namespace

void AppendHtmlEscaped(ShortText& line, std::string_view text) {
  while (!text.empty() && !line.Full()) {
    // The bytes before the next one that needs escaping go in at once.
    const std::size_t plain = PlainPrefix(text);
    line.Append(text.substr(0, plain));
    if (plain == text.size() || line.Full()) return;
    AppendEscapedByte(line, text[plain]);
    text.remove_prefix(plain + 1);
  }
}

void AppendHrefName(ShortText& line, std::string_view fileName) {
  constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : fileName) {
    if (line.Full()) return;
    const auto byte = static_cast<unsigned char>(c);
    if (StaysInHref(byte)) {
      AppendEscapedByte(line, c);
    } else {
      const char encoded[] = {'%', kHex[byte >> 4], kHex[byte & 0x0F]};
      line.Append(std::string_view(encoded, sizeof encoded));
    }
  }
}

ShortText AreaTitleLine(const ShortText& areaTitle) {
  return Compose("<head><title>", areaTitle.view(), "</title></head>");
}

ShortText AreaHeadingLine(const ShortText& areaTitle) {
  return Compose("<body><h2><center>", areaTitle.view(), "</center></h2>");
}

ShortText LinkLine(const ShortText& urlPrefix, const ShortText& fileName, const ShortText& sizeText) {
  ShortText line = Compose("<pre><a href=\"", urlPrefix.view());
  AppendHrefName(line, fileName.view());
  line.Append("\">");
  AppendHtmlEscaped(line, fileName.view());
  line.Append("</a>     filesize: <b>");
  AppendHtmlEscaped(line, GroupThousands(sizeText).view());
  line.Append("</b></pre>");
  return line;
}

ShortText DescriptionLine(const ShortText& text) {
  ShortText line;
  AppendHtmlEscaped(line, text.view());
  line.Append("<br>");
  return line;
}

ShortText TotalsLine(const AreaTotals& totals) {
  return Compose("<pre>total files: <b>", LongToText(totals.fileCount).view(), "</b>    total bytes: <b>",
                 GroupThousands(LongToText(totals.totalBytes)).view(), "</b></pre>");
}

ShortText MissingAreaLine(const ShortText& basePath) {
  return Compose("\r", "area: ", basePath.view(), " doesn't exist!");
}

}  // namespace fbpage
