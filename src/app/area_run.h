// One area's page: a heading with its title, an entry per file (download
// link, size, description), and the area's totals.
#pragma once

#include <chrono>
#include <string>

#include "pages/page_lines.h"
#include "platform/failure.h"
#include "platform/file.h"
#include "platform/range_lock.h"
#include "text/short_text.h"

namespace fbpage {

using platform::Failure;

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
// in `names`, which the run keeps. `report` tells whether the area was
// missing, and its totals once its page is complete.
struct AreaReport {
  bool missing = false;
  AreaTotals totals;
};
Failure BuildAreaPage(const std::string& basePath, ShortText areaTitle, ShortText urlPrefix, std::string pagePath,
                      platform::DirectoryNames& names, std::chrono::milliseconds lockRetry, AreaReport& report);

}  // namespace fbpage
