// A current-format area read for its page: the files of its .sid in the
// order of their folded index names, each with its .shd header and, when it
// has one, its .sdt text, as the page shows them.
#pragma once

#include <chrono>
#include <string>

#include "filebase/page_entry.h"
#include "filebase/smb/smb_area.h"
#include "filebase/smb/smb_page_entry.h"
#include "platform/failure.h"
#include "platform/range_lock.h"

namespace fbpage {

using platform::Failure;

struct CurrentReader {
  smb::Area area;
  smb::Entry entry;
  smb::PackedLines lines;  // the last file's extended lines
  bool closed = false;     // let go of at the last file
  bool changed = false;    // its files, looked at again just before, had changed
};

// Opens the area at `basePath` under its shared lock (see smb::OpenArea),
// its files to be read in `order`.
Failure Open(CurrentReader& reader, const std::string& basePath,
             std::chrono::milliseconds lockRetry = platform::kLockRetryPeriod, FileOrder order = FileOrder::kBase);
// The next live file into `page`, its extended lines valid until the next
// call; `done` is true, `page` left as it is, after the last. The area's
// files are closed as soon as the last file has been read, which ends the
// lock: the page's closing lines need nothing more from the base. Just
// before, it looks at the files again (see LookAgain).
Failure Next(CurrentReader& reader, PageEntry& page, bool& done);
// Sets `changed` when the area's files changed while it was read (see
// smb::LookAgain); after the last file, as Next found them before letting
// go of them.
Failure LookAgain(CurrentReader& reader, bool& changed);
// Closes the area's files, unless Next already has.
Failure Close(CurrentReader& reader);
// Closes whatever is open, ignoring the results: after a failure.
void CloseQuietly(CurrentReader& reader);

}  // namespace fbpage
