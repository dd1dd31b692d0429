/*
 * Makes a page of uploads from several areas, each entry naming its file and linking the area it
 * belongs to. There are two sets of functions, classic and modern, each used as a start, one entry
 * per file and an end; a page must keep to one set. Texts from the file base are escaped in both,
 * while titles, page names and URL prefixes go in as written in the classic layout and escaped in
 * the modern one.
 */
#include "pages/new_page.h"

#include "pages/entry_columns.h"
#include "pages/html_escape.h"
#include "pages/page_lines.h"
#include "text/numbers.h"
#include "text/short_text.h"

namespace fbpage {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// A file base text of at most 255 bytes, put by `put` (PutHtmlEscaped or
// PutHrefName).
template <typename Put>
void AppendPut(std::string& out, std::string_view text, Put put) {
  // Holds the worst case, 255 * 7 + 16 = 1,801 bytes. `put` checks no bounds, so the cut to 255
  // bytes is what keeps it inside; the rest of a longer text is dropped.
  char bytes[ShortText::kCapacity * kLongestForm + kPutSlack];
  out.append(bytes, put(bytes, text.substr(0, ShortText::kCapacity)));
}

}  // namespace

std::string NewPageHead(std::string_view title) {
  std::string lines;
  lines.append("<head><title>").append(title).append("</title></head>").append(kLineEnd);
  lines.append("<body><h2><center>").append(title).append("</center></h2>").append(kLineEnd);
  return lines;
}

std::string NewPageEntry(const NewEntry& entry, const ListedArea& area, std::string_view dateFormat) {
  // Each entry brings the separator above it and NewPageEnd adds the last, so three entries have
  // four.
  std::string lines(kSeparatorLine);
  lines += kLineEnd;
  lines += "<pre>";
  lines += DateText(dateFormat, entry.uploadTime);
  lines += "  <a href=\"";
  lines += area.pageName;
  lines += "\">";
  lines += area.title;
  lines += "</a>  <a href=\"";
  lines += area.urlPrefix;
  AppendPut(lines, entry.fileName, PutHrefName);
  lines += kLinkNameEnd;
  AppendPut(lines, entry.fileName, PutHtmlEscaped);
  lines += kLinkSizeStart;
  AppendPut(lines, GroupThousands(ShortText(entry.sizeText)).view(), PutHtmlEscaped);
  lines += kLinkEnd;
  lines += kLineEnd;
  // An empty description still leaves its line break here, unlike in the modern entry.
  AppendPut(lines, entry.description, PutHtmlEscaped);
  lines += "<br>";
  lines += kLineEnd;
  return lines;
}

std::string NewPageEnd() {
  std::string lines(kSeparatorLine);
  lines += kLineEnd;
  lines += kBodyEndLine;
  lines += kLineEnd;
  return lines;
}

// Opens the list itself, as ModernPageStart ends at the heading; ModernNewPageEnd closes it.
std::string ModernNewPageStart(const PageLook& look, std::string_view title, std::string_view indexPage) {
  return ModernPageStart(look, title, indexPage) + "<ul class=\"files\">\r\n";
}

std::string ModernNewPageEntry(const NewEntry& entry, const ListedArea& area, std::string_view dateFormat) {
  std::string item = "<li><a href=\"";
  AppendPut(item, area.urlPrefix, PutSysopText);
  AppendPut(item, entry.fileName, PutHrefName);
  item += "\">";
  AppendPut(item, entry.fileName, PutHtmlUtf8);
  item += "</a>\r\n<span class=\"size\">";
  AppendPut(item, GroupThousands(ShortText(entry.sizeText)).view(), PutHtmlUtf8);
  item += " bytes</span>\r\n<span class=\"facts\">uploaded ";
  AppendPut(item, DateText(dateFormat, entry.uploadTime), PutSysopText);
  item += " to <a href=\"";
  AppendPut(item, area.pageName, PutHrefPath);
  item += "\">";
  // An area without a title shows its code, so that the link always has a text unless both are
  // empty.
  AppendPut(item, area.title.empty() ? area.code : area.title, PutSysopText);
  item += "</a></span>\r\n";
  if (!entry.description.empty()) {
    item += "<p>";
    AppendPut(item, entry.description, PutHtmlUtf8);
    item += "</p>";
  }
  item += "</li>\r\n";
  return item;
}

std::string ModernNewPageEnd(std::string_view indexPage) { return "</ul>\r\n" + ModernPageEnd(indexPage); }

}  // namespace fbpage
