// The lines of the index page, which links every configured area's page.
// Page names and titles are the sysop's own and go in as written.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/short_text.h"

namespace fbpage {

inline constexpr std::string_view kIndexTitleLine = "<head><title>File Area Listing</title></head>";
inline constexpr std::string_view kIndexHeadingLine = "<body><h2><center>File Area Listing</center></h2><br>";

// Composes an area's link line in place, whole (see pages/page_lines.h),
// and gives the count of its bytes.
std::size_t ComposeIndexLinkLine(char* space, const ShortText& pageName, const ShortText& areaTitle);

}  // namespace fbpage
