// The newest uploads across every area, for the newest page and the feed:
// at most `most` entries are held at once, whatever the areas hold, in a
// heap whose top is the oldest held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "filebase/page_entry.h"

namespace fbpage {

// What the newest page and the feed show of one file.
struct NewEntry {
  std::uint32_t uploadTime = 0;
  std::uint64_t arrival = 0;  // the order files were offered in: areas in turn, each in its page's order
  std::size_t area = 0;       // the area's place among the configured areas
  std::string fileName;
  std::string sizeText;
  std::string description;  // the one-line description, else the first extended line
};

struct NewestUploads {
  std::size_t most = 0;
  std::uint32_t since = 0;  // uploads before this time are not new
  std::uint64_t offered = 0;
  std::vector<NewEntry> heap;
  // Since MarkArea: where the area's files began, and the entries of
  // earlier areas they replaced (at most `most`).
  std::uint64_t areaStart = 0;
  std::vector<NewEntry> replaced;
};

// Newest first; of two uploaded in the same second, the one offered first.
bool Newer(const NewEntry& a, const NewEntry& b);

// The newest uploads kept: at most `most`, none before `since`.
NewestUploads StartNewest(std::size_t most, std::uint32_t since);

// Offers the file `entry` of the area `area`: it is kept when it is among
// the `most` newest so far. A file with no upload time is never new.
void OfferNewest(NewestUploads& newest, std::size_t area, const PageEntry& entry);

// Marks the start of an area's files, which TakeBackArea can take back.
void MarkArea(NewestUploads& newest);
// Takes back every file offered since MarkArea and puts back the entries
// they replaced, as if they had never been offered: for an area read again.
void TakeBackArea(NewestUploads& newest);

// The entries kept, newest first; `newest` is left empty.
std::vector<NewEntry> TakeNewestFirst(NewestUploads& newest);

}  // namespace fbpage
