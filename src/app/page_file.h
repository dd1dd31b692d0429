// A page being written: its writer, its path, and the places that check its
// create, close and publish. The index page and every area page are written
// this way: created, written line by line, closed, then published under its
// path; dropped when the run ends early, so the previous page stays.
#pragma once

#include <cstddef>
#include <string>

#include "pages/page_lines.h"
#include "platform/failure.h"
#include "text/short_text.h"
#include "text/text_file.h"

namespace fbpage {

using platform::Failure;
using platform::Place;

// The writer gives a line composed in place all the room it can need.
static_assert(kLineSpace <= kLineRoom);

struct PagePlaces {
  Place create;
  Place close;
  Place publish;
};

struct PageFile {
  TextWriter writer;
  std::string path;  // whole, as composed from the configuration
  PagePlaces places;
};

Failure CreatePage(PageFile& page, std::string path, PagePlaces places);
Failure WritePageLine(PageFile& page, Place place, const ShortText& line);

// A line composed in place by `compose(space)`, which gives the count of
// bytes kept. Only the status is passed on, so that the lines of one entry
// are checked once.
template <typename Compose>
IoStatus PutComposedLine(PageFile& page, Compose compose) {
  char* space = nullptr;
  const IoStatus status = BeginLine(page.writer, space);
  if (status.ok()) EndLine(page.writer, compose(space));
  return status;
}

// Closes the page, then gives it its path.
Failure FinishPage(PageFile& page);
// Removes the unfinished page.
void DropPage(PageFile& page);

}  // namespace fbpage
