// The modern layout: HTML5 pages that declare UTF-8 and a viewport, with a
// small stylesheet of their own (light and dark), that read on a phone as
// on a desktop. Texts from the file base are CP437 and go in as UTF-8, HTML-
// escaped; an extended description keeps every space and line in a
// monospaced block, so that FILE_ID.DIZ art keeps its columns. Texts of the
// sysop's own (titles, page names, the URL prefix) are escaped too, so that
// every page is valid HTML whatever they hold.
//
// The parts of a page before and after its files are whole lines, each
// ending in CR LF, given as strings; the lines of a file are composed in
// place like the classic layout's (pages/page_lines.h), without CR LF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "pages/page_lines.h"
#include "text/short_text.h"

namespace fbpage {

// What the settings say of every modern page.
struct PageLook {
  std::string_view language = "en";  // the pages' lang
  std::string_view stylesheet;       // the sysop's stylesheet to link; empty: the built-in one
};

// What a file's lines are made with: the area's URL prefix, the layout,
// and the columns after the size (pages/entry_columns.h) with the date
// format for them.
struct EntryLook {
  ShortText urlPrefix;
  Layout layout = Layout::kClassic;
  const std::vector<Column>* columns = nullptr;  // none: no columns
  std::string_view dateFormat = {};
};

// The built-in stylesheet, as it stands in every page that has no other.
extern const std::string_view kModernStylesheet;

// The area page's totals line stands near the top as well as at the end,
// but the totals are known only after the last file: the top one is written
// first as this many spaces and filled in, padded with spaces, at the end.
inline constexpr std::size_t kTotalsSlotSize = 128;

// The lines before the files: the head, a link to the index page, the title
// as the heading, the totals' slot, the list's start. `totalsAt` is where
// the slot begins within `lines`.
struct AreaPageStart {
  std::string lines;
  std::size_t totalsAt = 0;
};
AreaPageStart ModernAreaStart(const PageLook& look, std::string_view areaTitle, std::string_view indexPage);
// The totals line in its slot: "<p class="totals">2 files, 1,049,810 bytes</p>"
// and spaces up to kTotalsSlotSize.
std::string ModernTotalsSlot(const AreaTotals& totals);
// The lines after the files: the totals again and the link to the index.
std::string ModernAreaEnd(const AreaTotals& totals, std::string_view indexPage);

// A file's lines, each composed in place at `space` (kLineSpace bytes free)
// and giving the count of its bytes: its link, its size, then either its
// description or the lines of its extended description, the block begun by
// kExtendedStartLine and ended with the last line.
std::size_t ComposeModernLinkLine(char* space, const ShortText& urlPrefix, std::string_view fileName);
std::size_t ComposeModernSizeLine(char* space, std::string_view sizeText);
std::size_t ComposeModernDescriptionLine(char* space, std::string_view description);
inline constexpr std::string_view kExtendedStartLine = "<pre>";
std::size_t ComposeModernExtendedLine(char* space, std::string_view line, bool last);

// A modern page of other content (the newest page): from the doctype to
// its heading, with the link to the index page; and from the end of its
// content to the end.
std::string ModernPageStart(const PageLook& look, std::string_view title, std::string_view indexPage);
std::string ModernPageEnd(std::string_view indexPage);

// One area on the index page.
struct AreaSummary {
  std::string pageName;
  std::string areaTitle;
  bool available = false;  // its file base is there and its page was written
  AreaTotals totals;
  std::string newest;  // its newest upload's date; empty when not known
};

// The index page: the head, the heading and the list's start; one line per
// area; the end.
std::string ModernIndexStart(const PageLook& look);
std::string ModernIndexLine(const AreaSummary& area);
std::string ModernIndexEnd();

}  // namespace fbpage
