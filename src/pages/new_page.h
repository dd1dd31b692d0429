// The newest page: the newest uploads of every area, newest first, each with
// its date, its area's title linking to the area's page, the file's link,
// size and description. The same classic form as an area page: lines end
// with CR LF; texts from the file base are escaped, the sysop's go in as
// written.
#pragma once

#include <string>
#include <string_view>

#include "pages/listed_area.h"
#include "pages/modern_page.h"
#include "pages/newest.h"

namespace fbpage {

// The heading lines.
std::string NewPageHead(std::string_view title);
// One upload's lines: a separator, the link line, the description line.
std::string NewPageEntry(const NewEntry& entry, const ListedArea& area, std::string_view dateFormat);
// The closing lines.
std::string NewPageEnd();

// The same in the modern layout (pages/modern_page.h): the page's head with
// a link to the index page, one list item per upload, the end.
std::string ModernNewPageStart(const PageLook& look, std::string_view title, std::string_view indexPage);
std::string ModernNewPageEntry(const NewEntry& entry, const ListedArea& area, std::string_view dateFormat);
std::string ModernNewPageEnd(std::string_view indexPage);

}  // namespace fbpage
