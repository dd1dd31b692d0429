// What is new on the BBS, beside the pages of a run: the newest page and
// the feed, written after the last area from the newest uploads kept while
// the areas were read, and the JSON listing, written as they are read. Each
// is written and published as a page is; nothing is asked for without
// fbpage.ini, and then nothing here is done.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/page_file.h"
#include "config/run_settings.h"
#include "config/settings.h"
#include "filebase/page_entry.h"
#include "pages/listed_area.h"
#include "pages/newest.h"
#include "platform/failure.h"

namespace fbpage {

struct WhatsNew {
  const Settings* settings = nullptr;
  std::string outputDir;
  std::string indexPage;  // the modern newest page links it
  std::vector<ListedArea> areas;
  NewestUploads newest;
  bool wantsNewest = false;  // a newest page or a feed is asked for
  PageFile listing;          // open from StartWhatsNew to FinishWhatsNew when asked for
  bool listingOpen = false;
  bool anyFileInArea = false;
  std::uint64_t areaFilesAt = 0;  // where the area's files begin in the listing
  std::string composed;  // the listing's text of the file at hand, reused
};

// True when the settings ask for anything here.
bool WantsWhatsNew(const Settings& settings);

// Starts what the settings ask for, the files in `outputDir` beside the
// index page `indexPage`; uploads before `now` less the days of [new] are
// not new. Creates the listing.
Failure StartWhatsNew(WhatsNew& whatsNew, const Settings& settings, std::string outputDir, std::string indexPage,
                      std::int64_t now);

// An area's configuration line, before its page is built.
Failure BeginArea(WhatsNew& whatsNew, const AreaEntry& area);
// The area begun is read from its start (again): whatever it gave so far
// is taken back from the newest uploads and the listing.
Failure RestartArea(WhatsNew& whatsNew);
// A file of the area begun, as its page shows it.
Failure TakeEntry(WhatsNew& whatsNew, const PageEntry& entry);
// The end of the area begun; `missing`: it had no file base.
Failure EndArea(WhatsNew& whatsNew, bool missing);

// Writes the newest page and the feed, closes the listing, and publishes
// each (unchanged ones are left alone).
Failure FinishWhatsNew(WhatsNew& whatsNew);
// Removes whatever is not published; the files there before stay.
void DropWhatsNew(WhatsNew& whatsNew);

}  // namespace fbpage
