// The lines of an area page and of the console line that ends an area.
// Texts from the file base are written by uploaders, so they are HTML-escaped
// (& < > " as entities, CP437 and control bytes as character references); a
// file name in a link is percent-encoded first. Texts from the configuration
// are the sysop's own and go in as written. A page line holds all of its
// parts whole: each text is at most 255 bytes, as it was read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/short_text.h"
#include "text/text_file.h"

namespace fbpage {

struct AreaTotals {
  std::int64_t fileCount = 0;
  std::int64_t totalBytes = 0;
};

inline constexpr std::string_view kSeparatorLine = "<hr>";
inline constexpr std::string_view kBodyEndLine = "</body>";
inline constexpr std::string_view kAreaDoneText = " .. done!";

// Append the forms of pages/html_escape.h, as far as the line has room.
void AppendHtmlEscaped(ShortText& line, std::string_view text);
void AppendHrefName(ShortText& line, std::string_view fileName);

// Each composes its line in place, at `space` with kLineSpace bytes free
// (see text/text_file.h), and gives the count of its bytes.
std::size_t ComposeAreaTitleLine(char* space, const ShortText& areaTitle);
std::size_t ComposeAreaHeadingLine(char* space, const ShortText& areaTitle);
std::size_t ComposeLinkLine(char* space, const ShortText& urlPrefix, const ShortText& fileName,
                            const ShortText& sizeText);
std::size_t ComposeDescriptionLine(char* space, const ShortText& text);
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

// The same lines as strings, for a look at one line.
std::string AreaTitleLine(const ShortText& areaTitle);
std::string AreaHeadingLine(const ShortText& areaTitle);
std::string LinkLine(const ShortText& urlPrefix, const ShortText& fileName, const ShortText& sizeText);
std::string DescriptionLine(const ShortText& text);

ShortText TotalsLine(const AreaTotals& totals);
// A CR first, so it overwrites the progress text of the console line.
ShortText MissingAreaLine(const ShortText& basePath);

}  // namespace fbpage
