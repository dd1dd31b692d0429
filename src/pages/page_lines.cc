#include "pages/page_lines.h"

#include "pages/html_escape.h"
#include "text/helpers.h"
#include "text/text_file.h"

namespace fbpage {
namespace {

// Appends as much of the form of `text` (at most 255 bytes) as fits.
template <typename PutForm>
void AppendPut(ShortText& line, std::string_view text, PutForm put) {
  char formed[ShortText::kCapacity * kLongestForm + kPutSlack];
  const std::size_t used = put(formed, text.substr(0, ShortText::kCapacity));
  line.Append(std::string_view(formed, used));
}

// A line composed in place, every part whole. Texts are at most 255 bytes.
struct LineInPlace {
  char* bytes;
  std::size_t used = 0;

  void Put(std::string_view text) {
    CopyShort(bytes + used, text.data(), text.size());
    used += text.size();
  }
  template <typename PutForm>
  void Put(std::string_view text, PutForm put) {
    used += put(bytes + used, text);
  }
};

// The link line at its longest: the literals, the sysop's URL prefix as it
// is, and three texts of 255 bytes in their longest forms (a name in the
// href and as the link text, the grouped size). The last of them may store
// a put's slack past the line; the description line is far shorter.
constexpr std::string_view kLinkStart = "<pre><a href=\"";
constexpr std::string_view kLinkNameEnd = "\">";
constexpr std::string_view kLinkSizeStart = "</a>     filesize: <b>";
constexpr std::string_view kLinkEnd = "</b></pre>";
constexpr std::size_t kLongestLinkLine = kLinkStart.size() + ShortText::kCapacity + kLinkNameEnd.size() +
                                         kLinkSizeStart.size() + kLinkEnd.size() +
                                         3 * ShortText::kCapacity * kLongestForm;
static_assert(kLineSpace >= kLongestLinkLine + kPutSlack);

// A line composed in place, as a string.
template <typename Compose>
std::string LineOf(Compose compose) {
  char space[kLineSpace];
  return std::string(space, compose(space));
}

}  // namespace

void AppendHtmlEscaped(ShortText& line, std::string_view text) { AppendPut(line, text, PutHtmlEscaped); }

void AppendHrefName(ShortText& line, std::string_view fileName) { AppendPut(line, fileName, PutHrefName); }

std::size_t ComposeAreaTitleLine(char* space, const ShortText& areaTitle) {
  return ComposeParts(space, "<head><title>", areaTitle.view(), "</title></head>");
}

std::size_t ComposeAreaHeadingLine(char* space, const ShortText& areaTitle) {
  return ComposeParts(space, "<body><h2><center>", areaTitle.view(), "</center></h2>");
}

std::size_t ComposeLinkLine(char* space, const ShortText& urlPrefix, const ShortText& fileName,
                            const ShortText& sizeText) {
  LineInPlace line{space};
  line.Put(kLinkStart);
  line.Put(urlPrefix.view());
  line.Put(fileName.view(), PutHrefName);
  line.Put(kLinkNameEnd);
  line.Put(fileName.view(), PutHtmlEscaped);
  line.Put(kLinkSizeStart);
  line.Put(GroupThousands(sizeText).view(), PutHtmlEscaped);
  line.Put(kLinkEnd);
  return line.used;
}

std::size_t ComposeDescriptionLine(char* space, const ShortText& text) {
  LineInPlace line{space};
  line.Put(text.view(), PutHtmlEscaped);
  line.Put("<br>");
  return line.used;
}

std::string AreaTitleLine(const ShortText& areaTitle) {
  return LineOf([&](char* space) { return ComposeAreaTitleLine(space, areaTitle); });
}

std::string AreaHeadingLine(const ShortText& areaTitle) {
  return LineOf([&](char* space) { return ComposeAreaHeadingLine(space, areaTitle); });
}

std::string LinkLine(const ShortText& urlPrefix, const ShortText& fileName, const ShortText& sizeText) {
  return LineOf([&](char* space) { return ComposeLinkLine(space, urlPrefix, fileName, sizeText); });
}

std::string DescriptionLine(const ShortText& text) {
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
