#include "pages/page_lines.h"

#include <algorithm>

#include "pages/html_escape.h"
#include "text/numbers.h"
#include "text/text_file.h"

namespace fbpage {
namespace {

// Appends as much of the form of `text` as fits. Each byte gives at least
// one, so only the bytes that can still go in are worked on.
template <typename PutForm>
void AppendPut(ShortText& line, std::string_view text, PutForm put) {
  char formed[ShortText::kCapacity * kLongestForm + kPutSlack];
  const std::size_t used = put(formed, text.substr(0, ShortText::kCapacity - line.size()));
  line.Append(std::string_view(formed, used));
}

// A line composed in place. Parts go in whole; once 255 bytes stand, the
// rest would be cut, so nothing more goes in. The space thus needs room for
// 255 bytes, the longest form of a last part of 255, and a put's slack.
struct LineInPlace {
  char* bytes;
  std::size_t used = 0;

  bool Full() const { return used >= ShortText::kCapacity; }
  void Put(std::string_view text) {
    if (Full()) return;
    text = text.substr(0, ShortText::kCapacity);
    CopyShort(bytes + used, text.data(), text.size());
    used += text.size();
  }
  template <typename PutForm>
  void Put(std::string_view text, PutForm put) {
    if (Full()) return;
    used += put(bytes + used, text.substr(0, ShortText::kCapacity));
  }
  std::size_t Kept() const { return std::min(used, ShortText::kCapacity); }
};
static_assert(kLineSpace >= ShortText::kCapacity * (1 + kLongestForm) + kPutSlack);

// The ShortText form of a line composed in place.
template <typename Compose>
ShortText LineOf(Compose compose) {
  char space[kLineSpace];
  return ShortText(std::string_view(space, compose(space)));
}

}  // namespace

void AppendHtmlEscaped(ShortText& line, std::string_view text) { AppendPut(line, text, PutHtmlEscaped); }

void AppendHrefName(ShortText& line, std::string_view fileName) { AppendPut(line, fileName, PutHrefName); }

ShortText AreaTitleLine(const ShortText& areaTitle) {
  return Compose("<head><title>", areaTitle.view(), "</title></head>");
}

ShortText AreaHeadingLine(const ShortText& areaTitle) {
  return Compose("<body><h2><center>", areaTitle.view(), "</center></h2>");
}

std::size_t ComposeLinkLine(char* space, const ShortText& urlPrefix, const ShortText& fileName,
                            const ShortText& sizeText) {
  LineInPlace line{space};
  line.Put("<pre><a href=\"");
  line.Put(urlPrefix.view());
  line.Put(fileName.view(), PutHrefName);
  line.Put("\">");
  line.Put(fileName.view(), PutHtmlEscaped);
  line.Put("</a>     filesize: <b>");
  line.Put(GroupThousands(sizeText).view(), PutHtmlEscaped);
  line.Put("</b></pre>");
  return line.Kept();
}

std::size_t ComposeDescriptionLine(char* space, const ShortText& text) {
  LineInPlace line{space};
  line.Put(text.view(), PutHtmlEscaped);
  line.Put("<br>");
  return line.Kept();
}

ShortText LinkLine(const ShortText& urlPrefix, const ShortText& fileName, const ShortText& sizeText) {
  return LineOf([&](char* space) { return ComposeLinkLine(space, urlPrefix, fileName, sizeText); });
}

ShortText DescriptionLine(const ShortText& text) {
  return LineOf([&](char* space) { return ComposeDescriptionLine(space, text); });
}

ShortText TotalsLine(const AreaTotals& totals) {
  return Compose("<pre>total files: <b>", LongToText(totals.fileCount).view(), "</b>    total bytes: <b>",
                 GroupThousands(LongToText(totals.totalBytes)).view(), "</b></pre>");
}

ShortText MissingAreaLine(const ShortText& basePath) {
  return Compose("\r", "area: ", basePath.view(), " doesn't exist!");
}

}  // namespace fbpage
