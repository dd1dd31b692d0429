#include "pages/page_lines.h"

#include "text/helpers.h"

namespace fbpage {
namespace {

bool StaysInHref(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-._~!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos;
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
  for (const char c : text) {
    if (line.Full()) return;
    AppendEscapedByte(line, c);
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
