// A file of the BBS's, read by position: a reader asks for the bytes at an
// offset and this decides how they come. A file with content is mapped
// read-only at its first read and copied out of the mapping; where it does
// not map, and past the size it had when it was mapped, it is read with
// pread. A file cut short while it is read reads short as pread would: the
// copy out of the mapping is guarded, and a page the file no longer holds is
// read again with pread. The fault seam sees every read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/file.h"

namespace fbpage::platform {

struct InputFile {
  File file;
  FileIdentity identity;           // as the open, or Identify after it, last took it
  const char* mapped = nullptr;    // the mapping, once made
  std::uint64_t mappedSize = 0;    // the file's size when mapped
  bool mapTried = false;           // the first read has decided
  bool cutShort = false;           // a read found the file shorter than it was seen before
};

// Opens an existing regular file for reading (see OpenForReading), and
// takes its identity with the open's own fstat.
IoStatus OpenInput(FileName& name, InputFile& input);
IoStatus OpenInput(std::string_view name, InputFile& input);

// Takes the file's identity (its size for the reader); a failure is a
// positioning's (as a size taken by seeking would be).
IoStatus Identify(InputFile& input);

// Sets `changed` when the file is not what it was at the last identity
// taken (its size, modification or change time differ now), or a read found
// it cut short of a size seen before; leaves it as it is otherwise. One
// fstat; a failure is a positioning's. The identity is kept as it was.
IoStatus LookAgain(InputFile& input, bool& changed);

// Reads up to `want` bytes at `position`; `got` < `want` only where the file
// ends first (0 at or past its end).
IoStatus ReadUpTo(InputFile& input, std::uint64_t position, char* buffer, std::size_t want, std::size_t& got);

// Reads exactly `want` bytes at `position`; fewer there is kShortRead.
IoStatus ReadAt(InputFile& input, std::uint64_t position, char* buffer, std::size_t want);

// A hint that the `count` bytes at `position` (at most 256 of them count)
// are to be read soon: where the file is mapped, they are asked of the
// memory ahead of the read, so that reads in an order other than the
// file's do not wait on the memory one after the other. Reads nothing, never
// fails, and is no read for the fault seam.
void Prefetch(const InputFile& input, std::uint64_t position, std::size_t count);

// Lets go of the mapping and closes the file.
IoStatus CloseInput(InputFile& input);
// The same, ignoring the result: for inputs left open when a run ends early.
void CloseInputQuietly(InputFile& input);

}  // namespace fbpage::platform
