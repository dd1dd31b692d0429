// The lines of an area page and of the console line that ends an area.
// Texts from the file base are written by uploaders, so they are HTML-escaped
// (& < > " as entities, CP437 and control bytes as character references); a
// file name in a link is percent-encoded first. Texts from the configuration
// are the sysop's own and go in as written. A page line holds all of its
// parts whole: each text is at most 255 bytes, as it was read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pages/html_escape.h"
#include "text/short_text.h"

namespace fbpage {

struct AreaTotals {
  std::int64_t fileCount = 0;
  std::int64_t totalBytes = 0;
};

inline constexpr std::string_view kSeparatorLine = "<hr>";
inline constexpr std::string_view kBodyEndLine = "</body>";
inline constexpr std::string_view kAreaDoneText = " .. done!";

// A line composed in place holds every part whole. The longest is the link
// line: its literals, the sysop's URL prefix as it is, and three texts of
// 255 bytes in their longest forms (a name in the href and as the link
// text, the grouped size); its last part may store a put's slack past it.
inline constexpr std::string_view kLinkStart = "<pre><a href=\"";
inline constexpr std::string_view kLinkNameEnd = "\">";
inline constexpr std::string_view kLinkSizeStart = "</a>     filesize: <b>";
inline constexpr std::string_view kLinkEnd = "</b></pre>";
// The extra fields the settings ask for after the size (pages/entry_columns.h).
inline constexpr std::size_t kColumnsSpace = 2560;
inline constexpr std::size_t kLineSpace = kLinkStart.size() + ShortText::kCapacity + kLinkNameEnd.size() +
                                          kLinkSizeStart.size() + kLinkEnd.size() +
                                          3 * ShortText::kCapacity * kLongestForm + kColumnsSpace + kPutSlack;

// Each composes its line in place, at `space` with kLineSpace bytes free,
// and gives the count of its bytes.
std::size_t ComposeAreaTitleLine(char* space, const ShortText& areaTitle);
std::size_t ComposeAreaHeadingLine(char* space, const ShortText& areaTitle);
// `columns`, at most kColumnsSpace bytes of fields composed by
// ColumnsHtml, stand after the size; none: the line is as without settings.
std::size_t ComposeLinkLine(char* space, const ShortText& urlPrefix, std::string_view fileName,
                            std::string_view sizeText, std::string_view columns = {});
std::size_t ComposeDescriptionLine(char* space, std::string_view text);
// Parts of at most 255 bytes each, joined as they are: for lines made of
// the sysop's own texts.
template <typename... Parts>
std::size_t ComposeParts(char* space, const Parts&... parts) {
  static_assert(sizeof...(Parts) * ShortText::kCapacity <= kLineSpace);
  std::size_t used = 0;
  const auto put = [&](std::string_view part) {
    CopyShort(space + used, part.data(), part.size());
    used += part.size();
  };
  (put(std::string_view(parts)), ...);
  return used;
}

ShortText TotalsLine(const AreaTotals& totals);
// A CR first, so it overwrites the progress text of the console line.
ShortText MissingAreaLine(const ShortText& basePath);

}  // namespace fbpage
