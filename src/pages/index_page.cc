#include "pages/index_page.h"

namespace fbpage {

ShortText IndexLinkLine(const ShortText& pageName, const ShortText& areaTitle) {
  return Compose("<a href=\"", pageName.view(), "\">", areaTitle.view(), "</a>");
}

}  // namespace fbpage
