#include "pages/page_lines.h"

#include <algorithm>

#include "text/numbers.h"

namespace fbpage {
namespace {

// A line composed in place. Parts go in whole; once 255 bytes stand, the
// rest would be cut, so nothing more goes in (see kLineSpace).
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

}  // namespace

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

std::size_t ComposeDescriptionLine(char* space, std::string_view text) {
  LineInPlace line{space};
  line.Put(text, PutHtmlEscaped);
  line.Put("<br>");
  return line.Kept();
}

ShortText TotalsLine(const AreaTotals& totals) {
  return Compose("<pre>total files: <b>", LongToText(totals.fileCount).view(), "</b>    total bytes: <b>",
                 GroupThousands(LongToText(totals.totalBytes)).view(), "</b></pre>");
}

ShortText MissingAreaLine(const ShortText& basePath) {
  return Compose("\r", "area: ", basePath.view(), " doesn't exist!");
}

}  // namespace fbpage
