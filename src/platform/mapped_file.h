// An input read by position out of a read-only mapping of the whole file:
// one map per open, no system call per read. The pages touched are let go
// at a bounded cadence, so what stays resident is small whatever the file's
// size, and the file's size is looked at again each time. A file that
// cannot be mapped (empty, not a regular file) is read by position instead.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file.h"

namespace fbpage::platform {

struct MappedFile {
  const char* bytes = nullptr;  // null: not mapped, every read goes by position
  std::uint64_t mapped = 0;     // bytes mapped
  std::uint64_t readable = 0;   // of them, what the file held at the last look
  // The range of windows touched since the pages were last let go, and how many.
  std::uint64_t lowWindow = 0;
  std::uint64_t highWindow = 0;
  std::uint64_t lastWindow = 0;
  std::uint32_t windowsTouched = 0;
};

// Maps the open `file` for reading. Never fails: a file that does not map is
// read by position, and whatever is wrong with it shows at its first read.
void MapForReading(File file, MappedFile& map);

// As ReadUpToAt: up to `want` bytes at `position`, out of the mapping where
// it holds them. A file that shrank under the mapping is a read fault
// (kShortRead). Each call is one read for the fault seam.
IoStatus ReadMappedUpTo(File file, MappedFile& map, std::uint64_t position, char* buffer, std::size_t want,
                        std::size_t& got);

// As ReadAt: exactly `want` bytes at `position`; fewer is kShortRead.
IoStatus ReadMappedAt(File file, MappedFile& map, std::uint64_t position, char* buffer, std::size_t want);

// Lets the mapping go, if there is one; the file stays open.
void Unmap(MappedFile& map);

}  // namespace fbpage::platform
