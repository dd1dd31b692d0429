/*
 * Builds the lines of an area page at a place the caller provides, and gives back the count of
 * bytes put there. Texts from the file base go through an escaping put, while the sysop's texts
 * are copied raw. The totals line and the console line come back as ShortText instead.
 */
#include "pages/page_lines.h"

#include <algorithm>
#include <cstring>

#include "pages/line_in_place.h"
#include "text/numbers.h"

namespace fbpage {

std::size_t ComposeAreaTitleLine(char* space, const ShortText& areaTitle) {
  return ComposeParts(space, "<head><title>", areaTitle.view(), "</title></head>");
}

std::size_t ComposeAreaHeadingLine(char* space, const ShortText& areaTitle) {
  return ComposeParts(space, "<body><h2><center>", areaTitle.view(), "</center></h2>");
}

std::size_t ComposeLinkLine(char* space, const ShortText& urlPrefix, std::string_view fileName,
                            std::string_view sizeText, std::string_view columns) {
  LineInPlace line{space};
  line.Put(kLinkStart);
  line.Put(urlPrefix.view());
  // The name goes in twice, in two forms: encoded for the address, then escaped for the text
  // shown.
  line.Put(fileName, PutHrefName);
  line.Put(kLinkNameEnd);
  line.Put(fileName, PutHtmlEscaped);
  line.Put(kLinkSizeStart);
  line.Put(GroupThousands(ShortText(sizeText)).view(), PutHtmlEscaped);
  if (columns.empty()) {
    line.Put(kLinkEnd);
    return line.used;
  }
  constexpr std::string_view kBoldEnd = "</b>";
  line.Put(kBoldEnd);
  // The columns are HTML already, so they are copied raw, cut at kColumnsSpace because kLineSpace
  // counts no more for them. The bold is closed before them, so only the rest of kLinkEnd follows.
  std::memcpy(line.bytes + line.used, columns.data(), std::min(columns.size(), kColumnsSpace));
  line.used += std::min(columns.size(), kColumnsSpace);
  line.Put(kLinkEnd.substr(kBoldEnd.size()));
  return line.used;
}

std::size_t ComposeDescriptionLine(char* space, std::string_view text) {
  LineInPlace line{space};
  line.Put(text, PutHtmlEscaped);
  line.Put("<br>");
  return line.used;
}

ShortText TotalsLine(const AreaTotals& totals) {
  return Compose("<pre>total files: <b>", LongToText(totals.fileCount).view(), "</b>    total bytes: <b>",
                 GroupThousands(LongToText(totals.totalBytes)).view(), "</b></pre>");
}

ShortText MissingAreaLine(const ShortText& basePath) {
  return Compose("\r", "area: ", basePath.view(), " doesn't exist!");
}

}  // namespace fbpage
