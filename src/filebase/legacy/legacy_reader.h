// A legacy area read for its page: the files of its .ixb in index order,
// each with its .dat record and, when it is described, its .exb block.
#pragma once

#include <string>

#include <vector>

#include "filebase/file_order.h"
#include "filebase/legacy/extended_description.h"
#include "filebase/legacy/file_entry.h"
#include "filebase/page_entry.h"
#include "platform/failure.h"
#include "platform/file.h"

namespace fbpage {

// The area's files, open from OpenIndex to Close. The .exb is opened, and
// its name resolved, at the first described file.
struct LegacyReader {
  std::string basePath;
  platform::DirectoryNames* names = nullptr;  // the run's, for names not there as asked
  IndexFile index;
  DataFile data;
  ExtendedFile exb;
  FileEntry entry;
  ExtendedDescription extended;  // reused for every described file
  // In an order other than the index's, the whole index is read at the
  // open, and its records are taken in the order of `places`.
  FileOrder order = FileOrder::kBase;
  std::vector<char> records;
  std::vector<std::uint32_t> places;
  std::size_t next = 0;
};

// Opens `basePath` + ".ixb". A status, not a failure: an index that is not
// there (platform::FoundNoRegularFile) makes a missing area.
IoStatus OpenIndex(LegacyReader& reader, const std::string& basePath, platform::DirectoryNames& names);
// Learns the index's size and opens the .dat; in `order` by name or newest
// first, reads the whole index and orders it.
Failure Open(LegacyReader& reader, FileOrder order = FileOrder::kBase);
// The next file into `page`, its extended lines valid until the next call;
// `done` is true, `page` left as it is, after the last. An empty index is an
// area with no files yet.
Failure Next(LegacyReader& reader, PageEntry& page, bool& done);
// Sets `changed` when one of the area's open files is not what it was at
// its open, or a read found it cut short; leaves it as it is otherwise. One
// fstat per open file.
Failure LookAgain(LegacyReader& reader, bool& changed);
// Closes the .exb (if opened), the .dat and the .ixb, in that order.
Failure Close(LegacyReader& reader);
// Closes whatever is open, ignoring the results: after a failure.
void CloseQuietly(LegacyReader& reader);

}  // namespace fbpage
