#include "app/page_file.h"

namespace fbpage {

using platform::Check;

Failure CreatePage(PageFile& page, const ShortText& path, PagePlaces places) {
  page.path = path;
  page.places = places;
  return Check(places.create, CreateTextForWriting(path.view(), page.writer), path.view());
}

Failure WritePageLine(PageFile& page, Place place, const ShortText& line) {
  return Check(place, WriteTextLine(page.writer, line), page.path.view());
}

Failure FinishPage(PageFile& page) {
  FBPAGE_RETURN_IF_FAILED(Check(page.places.close, CloseText(page.writer), page.path.view()));
  return Check(page.places.publish, PublishText(page.writer, page.path.view()), page.path.view());
}

void DropPage(PageFile& page) { DiscardText(page.writer); }

}  // namespace fbpage
