// One area's page: a heading with its title, an entry per file (download
// link, size, description), and the area's totals.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "pages/modern_page.h"
#include "platform/failure.h"
#include "platform/file.h"
#include "platform/range_lock.h"
#include "text/short_text.h"

namespace fbpage {

using platform::Failure;

struct WhatsNew;

// How an area's page looks, from the settings.
struct AreaLook {
  EntryLook entry;        // the area's URL prefix, the layout and the columns
  PageLook page;          // the modern layout's: what every page declares
  std::string indexPage;  // the modern layout's: the index page's name, linked
  Order order = Order::kDefault;
  WhatsNew* whatsNew = nullptr;  // when set, it takes every entry too (app/whats_new.h)
};

// What became of an area: whether its page was written, its totals, and
// its newest upload's time (0: none known).
struct AreaOutcome {
  bool written = false;
  AreaTotals totals;
  std::uint32_t newestUpload = 0;
};

// Writes the page of the area at `basePath` to `pagePath`, and ends the
// console line the caller began with " .. done!". The area is of the
// current format when `basePath` + ".shd" is a regular file with content:
// its files are read from .shd, .sid and .sdt, in the order of their index
// names, under a shared lock waited for up to `lockRetry`. Otherwise it is
// a legacy area, read from .ixb, .dat and .exb in index order; one whose
// .ixb is not there (or is no regular file) is missing: the console line is
// overwritten with a message, no page is written, and that is no failure;
// an .ixb that is there but does not open is a failure. On a failure the
// page keeps its previous content. Names not there as asked are looked up
// in `names`, which the run keeps. `outcome` says whether the page was
// written, with the area's totals.
Failure BuildAreaPage(const std::string& basePath, ShortText areaTitle, const AreaLook& look, std::string pagePath,
                      platform::DirectoryNames& names, AreaOutcome& outcome,
                      std::chrono::milliseconds lockRetry = platform::kLockRetryPeriod);

}  // namespace fbpage
