// The lines of an area page and of the console line that ends an area.
// Texts from the file base are written by uploaders, so they are HTML-escaped
// (& < > "); a file name in a link is percent-encoded first. Texts from the
// configuration are the sysop's own and go in as written. Every line is cut
// after its 255th byte, as a ShortText is.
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

// A line composed in place takes whole parts until 255 bytes stand, so its
// space needs room for 255 bytes, the longest form of a last part of 255
// (six bytes for each), and the slack of a put that works in whole groups.
inline constexpr std::size_t kLineSpace = ShortText::kCapacity * (1 + kLongestForm) + kPutSlack;

ShortText AreaTitleLine(const ShortText& areaTitle);
ShortText AreaHeadingLine(const ShortText& areaTitle);
// The link and description lines of an entry, composed in place at `space`
// with kLineSpace bytes free; each gives the count of its bytes kept.
std::size_t ComposeLinkLine(char* space, const ShortText& urlPrefix, const ShortText& fileName,
                            const ShortText& sizeText);
std::size_t ComposeDescriptionLine(char* space, std::string_view text);
ShortText TotalsLine(const AreaTotals& totals);
// A CR first, so it overwrites the progress text of the console line.
ShortText MissingAreaLine(const ShortText& basePath);

}  // namespace fbpage
