// One area's page: a heading with its title, an entry per file in index
// order (download link, size, description), and the area's totals.
#pragma once

#include <string>

#include "platform/failure.h"
#include "platform/file.h"
#include "text/short_text.h"

namespace fbpage {

using platform::Failure;

// Writes the page of the area whose files are `basePath` + ".ixb", ".dat"
// and ".exb" to `pagePath`, and ends the console line the caller began with
// " .. done!". An area whose index file is not there (or is no regular
// file) is missing: the console line is overwritten with a message, no page
// is written, and that is no failure; an index file that is there but does
// not open is a failure. On a failure the page keeps its previous content.
// Names not there as asked are looked up in `names`, which the run keeps.
Failure BuildAreaPage(const std::string& basePath, ShortText areaTitle, ShortText urlPrefix, std::string pagePath,
                      platform::DirectoryNames& names);

}  // namespace fbpage
