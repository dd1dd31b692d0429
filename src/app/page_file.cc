/*
 * Takes a page from creation to publishing, pairing each checked writer step with a Place and the
 * page's path.
 */
#include "app/page_file.h"

#include <utility>

namespace fbpage {

using platform::Check;

Failure CreatePage(PageFile& page, std::string path, PagePlaces places) {
  page.path = std::move(path);
  page.places = places;
  return Check(places.create, CreateTextForWriting(page.path, page.writer), page.path);
}

Failure WritePageLine(PageFile& page, Place place, const ShortText& line) {
  return Check(place, WriteTextLine(page.writer, line), page.path);
}

Failure FinishPage(PageFile& page) {
  // A failed close returns here, so a page whose last bytes may be missing is never published.
  FBPAGE_RETURN_IF_FAILED(Check(page.places.close, CloseText(page.writer), page.path));
  return Check(page.places.publish, PublishText(page.writer, page.path), page.path);
}

void DropPage(PageFile& page) { DiscardText(page.writer); }

}  // namespace fbpage
