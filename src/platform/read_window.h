// An input read by position through one large buffer: where the reads move
// forward through the file, as a listing in the order the records were
// written does, a read takes its bytes from the buffer and the buffer is
// filled a window at a time, so there is no system call per record. A read
// elsewhere goes to the file by position and leaves the window as it is.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file.h"
#include "platform/mapped_memory.h"

namespace fbpage::platform {

struct ReadWindow {
  static constexpr std::size_t kSize = 128 * 1024;
  std::uint64_t start = 0;  // the file position of bytes[0]
  std::size_t held = 0;     // bytes[0, held) are the file's; fewer than kSize: its end was seen
  bool filled = false;
  char bytes[kSize];
};

// As ReadUpToAt: up to `want` bytes at `position`, fewer only where the file
// ends first, out of the window where it holds them. Each call is one read
// for the fault seam, whether the window is filled or not.
IoStatus ReadThroughWindow(File file, ReadWindow& window, std::uint64_t position, char* buffer, std::size_t want,
                           std::size_t& got);

// As ReadAt: exactly `want` bytes at `position`; fewer is kShortRead.
IoStatus ReadThroughWindowAt(File file, ReadWindow& window, std::uint64_t position, char* buffer,
                             std::size_t want);

// As ReadThroughWindow, but unseen by the fault seam (see ReadAheadAt) and
// without a copy: where the `want` bytes at `position` are, in the window
// or, for a read out of its forward run or larger than it, in `spare` (room
// for `want`); null when a read fails or the file does not hold them all.
const char* ReadAheadThroughWindow(File file, ReadWindow& window, std::uint64_t position, std::size_t want,
                                   char* spare);

// Forgets what the window holds, for a file opened anew.
void EmptyWindow(ReadWindow& window);

// A read the caller serves from bytes it already holds: to the fault seam
// it is a read of `file` as much as one that goes to the file.
IoStatus ReadHeld(File file);

// A record wanted by GatherRecords: its file position and where it goes.
struct GatherItem {
  std::uint64_t position;
  std::uint32_t slot;
};

// Sorts the items by position, at no cost beyond a look when they are.
void SortByPosition(GatherItem* items, std::size_t count);

// Reads the `size`-byte records at the items' positions into out + slot *
// size, in as many reads as the window's size and the gaps between them
// need: the items are sorted by position and the file swept forward, so
// records in any order cost no system call each. False when a read fails or
// the file ends before a record does; nothing is reported then, and the
// caller reads those records one by one, so that a fault shows at its own
// record. The window's bytes are the reads' buffer, and it is left empty.
// With `ahead` the reads are ReadAheadAt's.
bool GatherRecords(File file, ReadWindow& window, GatherItem* items, std::size_t count, std::size_t size,
                   char* out, bool ahead = false);

// Buffers for GatherRecords to share its reads with helper threads.
struct GatherHelpers {
  static constexpr std::size_t kHelpers = 3;
  char buffers[kHelpers][ReadWindow::kSize];
};

// GatherRecords with the items split in parts by position, the later parts
// read on helper threads (where they start) into `helpers`' buffers.
bool GatherRecordsShared(File file, ReadWindow& window, GatherHelpers& helpers, GatherItem* items,
                         std::size_t count, std::size_t size, char* out, bool ahead = false);

// Fewer records than this are read in a few windows at most, on one thread.
inline constexpr std::size_t kHelpedFrom = 2048;

// GatherRecords, shared with helpers (GatherRecordsShared) from kHelpedFrom
// records on, their buffers mapped into `helpers` at the first such call.
bool GatherRecordsHelped(File file, ReadWindow& window, MappedPtr<GatherHelpers>& helpers, GatherItem* items,
                         std::size_t count, std::size_t size, char* out, bool ahead = false);

}  // namespace fbpage::platform
