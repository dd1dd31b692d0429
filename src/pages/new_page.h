// The newest page: the newest uploads of every area, newest first, each with
// its date, its area's title linking to the area's page, the file's link,
// size and description. The same classic form as an area page: lines end
// with CR LF; texts from the file base are escaped, the sysop's go in as
// written.
#pragma once

#include <string>
#include <string_view>

#include "pages/listed_area.h"
#include "pages/newest.h"

namespace fbpage {

// The heading lines.
std::string NewPageHead(std::string_view title);
// One upload's lines: a separator, the link line, the description line.
std::string NewPageEntry(const NewEntry& entry, const ListedArea& area, std::string_view dateFormat);
// The closing lines.
std::string NewPageEnd();

}  // namespace fbpage
