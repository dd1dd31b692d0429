/*
 * Joins a page name and an area title, both unescaped, into one link line in place.
 */
#include "pages/index_page.h"

#include "pages/page_lines.h"

namespace fbpage {

std::size_t ComposeIndexLinkLine(char* space, const ShortText& pageName, const ShortText& areaTitle) {
  return ComposeParts(space, "<a href=\"", pageName.view(), "\">", areaTitle.view(), "</a>");
}

}  // namespace fbpage
