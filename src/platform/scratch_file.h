// An unnamed file of the run's own, for bytes that do not fit in memory: it
// has no name in any directory, so nothing is ever left of it, and it is
// gone at its close. What uses one must do without it when it cannot be
// made or a call on it fails: it holds copies only, never the run's results.
// Unseen by the fault seam.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file.h"

namespace fbpage::platform {

// Opens a new scratch file in $TMPDIR, else /tmp. False where the system
// cannot make one.
bool OpenScratch(File& file);

// Writes all of `bytes` at `position`; false when it cannot.
bool WriteScratchAt(File file, std::uint64_t position, const char* bytes, std::size_t count);

// Runs of bytes put into numbered groups, each group's runs buffered in its
// share of the caller's memory and written out as chunks when it fills, so
// that a group is read back whole however its runs came: a reader taking
// records in one order hands them on in another in two passes over them.
struct ScratchGroups {
  static constexpr std::size_t kMaxGroups = 64;
  static constexpr std::size_t kChunkHead = 12;  // the group's chunk before (offset + 1; 0: none), the bytes after
  File file;
  std::uint64_t end = 0;
  std::size_t groups = 0;
  std::size_t room = 0;  // each group's buffer, a chunk's most bytes
  char* buffers = nullptr;
  std::uint64_t last[kMaxGroups] = {};  // each group's newest chunk, offset + 1; 0: none
  std::size_t used[kMaxGroups] = {};
};

// Opens the scratch file for `groups` groups (at most kMaxGroups), each with
// `room` bytes of `buffers` (room for groups × room bytes). False, with
// nothing open, where it cannot.
bool OpenScratchGroups(ScratchGroups& scratch, std::size_t groups, char* buffers, std::size_t room);

// Where to put a run of `size` bytes (at most room - kChunkHead) for
// `group`, once the group's buffer has room for it: null when a write fails.
char* PutInGroup(ScratchGroups& scratch, std::size_t group, std::size_t size);

// Writes out what every group holds: false when a write fails.
bool WriteOutGroups(ScratchGroups& scratch);

// Lets go of the scratch file, if one is open.
void CloseScratchGroups(ScratchGroups& scratch);

// Lets go of each scratch file on a thread of its own that nothing waits
// for: the system frees a large file's pages at its close, which takes a
// while. Where no thread starts, here.
void CloseScratchGroupsAside(ScratchGroups* scratches, std::size_t count);

// Reads the chunk at `next` (an offset + 1) into `chunk` (room bytes): its
// runs' bytes follow its head, `size` of them; `next` becomes the chunk
// before it (0: none). False when the read fails or comes up short.
bool ReadChunk(const ScratchGroups& scratch, std::uint64_t& next, char* chunk, std::size_t& size);

// Reads the chunks of `group` back, the newest first, each into place()
// (room bytes, asked for each chunk), and hands each chunk's runs, as one
// stretch of bytes, to take(bytes, size): false when a read fails, or when
// take does.
template <typename Place, typename Take>
bool ReadGroupInPlace(const ScratchGroups& scratch, std::size_t group, Place place, Take take) {
  for (std::uint64_t next = scratch.last[group]; next != 0;) {
    const std::uint64_t at = next;
    std::size_t size = 0;
    char* chunk = place();
    // Each chunk names one written before it: anything else is no chain of ours.
    if (!ReadChunk(scratch, next, chunk, size) || next >= at ||
        !take(static_cast<const char*>(chunk + ScratchGroups::kChunkHead), size)) {
      return false;
    }
  }
  return true;
}

}  // namespace fbpage::platform
