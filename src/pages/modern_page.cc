/*
 * Composes HTML5 pages from whole strings for what surrounds the files and from lines written
 * straight into the caller's buffer for each file. An area page is ModernAreaStart, the file lines
 * and ModernAreaEnd, with ModernTotalsSlot written over the blank slot once the totals are known.
 * Elements opened by one part are closed by a later one, so the parts must be put in page order.
 * Head and BackLink are shared by the page starts and ends, and texts handed in by the caller pass
 * through an escaping on their way into the markup.
 */
#include "pages/modern_page.h"

#include "pages/html_escape.h"
#include "pages/line_in_place.h"
#include "text/numbers.h"

namespace fbpage {

// Light by default, dark where the reader's system asks for it. Body text
// is 16 px, small print 15 px. An extended description's block shrinks on
// a narrow screen just enough to hold 45 columns (FILE_ID.DIZ art's width:
// 27.1 em of a monospaced font) beside the page's 1 rem margins, never
// growing past the body text; longer lines wrap, as do long names. Its
// lines stand closer than the body's, so that box characters join.
const std::string_view kModernStylesheet =
    ":root{color-scheme:light dark;--text:#1c1c1c;--muted:#575757;--page:#fbfbf8;--rule:#d4d4cc;"
    "--link:#0a58a8;--visited:#6a3d9e}\r\n"
    "@media (prefers-color-scheme:dark){:root{--text:#e4e4e0;--muted:#a8a8a2;--page:#151719;"
    "--rule:#383c40;--link:#8cbcf2;--visited:#c6a6f0}}\r\n"
    "html{-webkit-text-size-adjust:100%;text-size-adjust:100%}\r\n"
    "body{max-width:62rem;margin:0 auto;padding:.5rem 1rem 2rem;background:var(--page);color:var(--text);"
    "font:1rem/1.5 system-ui,\"Segoe UI\",Roboto,\"Noto Sans\",\"DejaVu Sans\",sans-serif;"
    "overflow-wrap:anywhere}\r\n"
    "a{color:var(--link)}a:visited{color:var(--visited)}\r\n"
    "h1{font-size:1.5rem;line-height:1.25;margin:.75rem 0 .25rem}\r\n"
    "nav,.totals,.size,.facts{color:var(--muted);font-size:.9375rem}\r\n"
    "ul{list-style:none;margin:1rem 0;padding:0}\r\n"
    "li{border-top:1px solid var(--rule);padding:.625rem 0}li:last-child{border-bottom:1px solid var(--rule)}\r\n"
    "li>a{font-weight:600}.size,.facts{display:block}p{margin:.25rem 0}\r\n"
    "pre{margin:.375rem 0 0;font-family:ui-monospace,\"DejaVu Sans Mono\",\"Cascadia Mono\",\"Liberation Mono\","
    "Consolas,Menlo,monospace;font-size:min(1rem,calc((100vw - 2rem) / 27.5));line-height:1.15;"
    "white-space:pre-wrap;tab-size:8}";

namespace {

// BackLink and the index page's heading put these two in unescaped, so they must hold no character
// that needs an entity.
constexpr std::string_view kIndexTitle = "File Area Listing";
constexpr std::string_view kBackText = "All file areas";

// A text put with `put`, into a string: for the lines outside the files.
template <typename Put>
void Append(std::string& to, std::string_view text, Put put) {
  // Makes room for the worst case, lets `put` write there, then cuts the string to the count it
  // gave. "A & B" gets 5 * 7 + 16 = 51 bytes of room and keeps 9. The place is held as an offset
  // because growing may move the string's bytes; for the same reason `text` must not point into
  // `to`.
  const std::size_t at = to.size();
  to.resize(at + text.size() * kLongestForm + kPutSlack);
  to.resize(at + put(to.data() + at, text));
}

void AppendSysop(std::string& to, std::string_view text) { Append(to, text, PutSysopText); }

// From the doctype to the body's start.
std::string Head(const PageLook& look, std::string_view title) {
  std::string head = "<!DOCTYPE html>\r\n<html lang=\"";
  AppendSysop(head, look.language);
  head += "\">\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"
          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n<title>";
  AppendSysop(head, title);
  head += "</title>\r\n";
  if (look.stylesheet.empty()) {
    // Goes in unescaped, since a browser decodes no entities inside a style element.
    head += "<style>\r\n";
    head += kModernStylesheet;
    head += "\r\n</style>\r\n";
  } else {
    head += "<link rel=\"stylesheet\" href=\"";
    // Escaped but not percent-encoded, so a "?" or "%" in the stylesheet's address keeps its
    // meaning.
    AppendSysop(head, look.stylesheet);
    head += "\">\r\n";
  }
  head += "</head>\r\n<body>\r\n";
  return head;
}

std::string BackLink(std::string_view indexPage) {
  std::string line = "<nav><a href=\"";
  Append(line, indexPage, PutHrefPath);
  line += "\">";
  line += kBackText;
  line += "</a></nav>\r\n";
  return line;
}

// "1 file" or "N files", then ", B bytes": the count and the total grouped.
std::string TotalsText(const AreaTotals& totals) {
  // Only a count of exactly 1 takes the singular; an empty area reads "0 files, 0 bytes".
  std::string text(GroupThousands(LongToText(totals.fileCount)).view());
  text += totals.fileCount == 1 ? " file, " : " files, ";
  text += GroupThousands(LongToText(totals.totalBytes)).view();
  text += " bytes";
  return text;
}

// Gives no line end: ModernTotalsSlot pads the line with spaces, and ModernAreaEnd adds CR LF
// itself.
std::string ModernTotalsLine(const AreaTotals& totals) {
  return "<p class=\"totals\">" + TotalsText(totals) + "</p>";
}

// The first three are counted in the assertion below: 19 bytes of markup, 3 * 255 * 7 = 5,355 for
// the texts and 16 of slack make 5,390, which kLineSpace must hold. Another text or constant in
// the link line has to be counted there too.
constexpr std::string_view kModernLinkStart = "<li><a href=\"";
constexpr std::string_view kModernLinkNameEnd = "\">";
constexpr std::string_view kModernLinkEnd = "</a>";
constexpr std::string_view kSizeStart = "<span class=\"size\">";
constexpr std::string_view kSizeEnd = " bytes</span>";
constexpr std::string_view kDescriptionStart = "<p>";
// The link line opens a list item that exactly one of these last three endings must close.
constexpr std::string_view kDescriptionEnd = "</p></li>";
constexpr std::string_view kFileEnd = "</li>";
constexpr std::string_view kExtendedEnd = "</pre></li>";

// The link line is the longest of a file's lines: the prefix, the name in
// the href and as the link's text, 255 bytes each in their longest forms.
static_assert(kModernLinkStart.size() + kModernLinkNameEnd.size() + kModernLinkEnd.size() + 3 * ShortText::kCapacity * kLongestForm +
                  kPutSlack <=
              kLineSpace);

}  // namespace

AreaPageStart ModernAreaStart(const PageLook& look, std::string_view areaTitle, std::string_view indexPage) {
  AreaPageStart start;
  start.lines = Head(look, areaTitle);
  start.lines += BackLink(indexPage);
  start.lines += "<main>\r\n<h1>";
  AppendSysop(start.lines, areaTitle);
  start.lines += "</h1>\r\n";
  // Taken just before the spaces, so that exactly kTotalsSlotSize bytes from here can be
  // overwritten later without moving the list after them.
  start.totalsAt = start.lines.size();
  start.lines.append(kTotalsSlotSize, ' ');
  start.lines += "\r\n<ul class=\"files\">\r\n";
  return start;
}

std::string ModernTotalsSlot(const AreaTotals& totals) {
  std::string slot = ModernTotalsLine(totals);
  // The padding replaces every space of the slot and keeps the page's length. A longer line would
  // be cut, but 36 bytes of markup and words and two grouped 64-bit numbers of at most 26
  // characters make 88 of the 128.
  slot.resize(kTotalsSlotSize, ' ');
  return slot;
}

std::string ModernAreaEnd(const AreaTotals& totals, std::string_view indexPage) {
  return "</ul>\r\n" + ModernTotalsLine(totals) + "\r\n</main>\r\n" + BackLink(indexPage) + "</body>\r\n</html>\r\n";
}

std::size_t ComposeModernLinkLine(char* space, const ShortText& urlPrefix, std::string_view fileName) {
  LineInPlace line{space};
  line.Put(kModernLinkStart);
  // The prefix is already a URL and is only escaped, while the name is percent-encoded whole, "/"
  // included. "MY FILE.ZIP" becomes MY%20FILE.ZIP in the href and stays as it is in the link's
  // text. Nothing here checks the room, so the name must be at most 255 bytes.
  line.Put(urlPrefix.view(), PutSysopText);
  line.Put(fileName, PutHrefName);
  line.Put(kModernLinkNameEnd);
  line.Put(fileName, PutHtmlUtf8);
  line.Put(kModernLinkEnd);
  return line.used;
}

std::size_t ComposeModernSizeLine(char* space, std::string_view sizeText) {
  LineInPlace line{space};
  line.Put(kSizeStart);
  // Escaped like any file base text, as the size may hold something other than digits.
  line.Put(GroupThousands(ShortText(sizeText)).view(), PutHtmlUtf8);
  line.Put(kSizeEnd);
  return line.used;
}

std::size_t ComposeModernDescriptionLine(char* space, std::string_view description) {
  LineInPlace line{space};
  // Even without a description this line is needed, as it closes the file's list item.
  if (description.empty()) {
    line.Put(kFileEnd);
    return line.used;
  }
  line.Put(kDescriptionStart);
  line.Put(description, PutHtmlUtf8);
  line.Put(kDescriptionEnd);
  return line.used;
}

std::size_t ComposeModernExtendedLine(char* space, std::string_view text, bool last) {
  LineInPlace line{space};
  line.Put(text, PutHtmlUtf8);
  // Until a call has `last` set, the block and its list item stay open.
  if (last) line.Put(kExtendedEnd);
  return line.used;
}

std::string ModernPageStart(const PageLook& look, std::string_view title, std::string_view indexPage) {
  std::string start = Head(look, title) + BackLink(indexPage) + "<main>\r\n<h1>";
  AppendSysop(start, title);
  start += "</h1>\r\n";
  return start;
}

std::string ModernPageEnd(std::string_view indexPage) { return "</main>\r\n" + BackLink(indexPage) + "</body>\r\n</html>\r\n"; }

// Has no BackLink, being the page those links lead to.
std::string ModernIndexStart(const PageLook& look) {
  return Head(look, kIndexTitle) + "<main>\r\n<h1>" + std::string(kIndexTitle) + "</h1>\r\n<ul class=\"areas\">\r\n";
}

std::string ModernIndexLine(const AreaSummary& area) {
  std::string line = "<li>";
  // An area without a page gets its title as plain text, not a link. Both branches leave the facts
  // span open for the shared ending below.
  if (area.available) {
    line += "<a href=\"";
    Append(line, area.pageName, PutHrefPath);
    line += "\">";
    AppendSysop(line, area.areaTitle);
    line += "</a> <span class=\"facts\">" + TotalsText(area.totals);
    if (!area.newest.empty()) {
      line += ", newest ";
      AppendSysop(line, area.newest);
    }
  } else {
    line += "<span>";
    AppendSysop(line, area.areaTitle);
    line += "</span> <span class=\"facts\">not available";
  }
  line += "</span></li>\r\n";
  return line;
}

std::string ModernIndexEnd() { return "</ul>\r\n</main>\r\n</body>\r\n</html>\r\n"; }

}  // namespace fbpage
