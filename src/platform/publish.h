// Pages are written to a temporary file beside their final name and renamed
// over it only once complete, so a web server never serves half a page and a
// failed run leaves the previous page in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/file.h"

namespace fbpage::platform {

struct PendingFile {
  File file;
  int slot = -1;  // entry in the table of temporary files to remove on exit
  // The file it would replace, open while every byte written so far is the
  // same as there: a page that comes out unchanged is not published, so
  // mirrors and caches see no new file.
  File old;
  std::uint64_t written = 0;
  // A range written first as a placeholder and patched before the close: it
  // is compared when patched, not when first written.
  std::uint64_t deferredAt = 0;
  std::size_t deferredCount = 0;
};

// From now on no page is written: a create only checks that the page could
// be created in its directory (and removes no stale temporary there), the
// page's bytes go to /dev/null and a publish leaves the old page as it is.
// For a check of the configuration that must write nothing.
void PublishNothing();

// Creates an empty temporary file in the directory of `finalName`. It takes
// the mode of an existing `finalName`, else what a plain create would give.
// A regular file at `finalName` is opened to be compared with.
IoStatus CreatePending(std::string_view finalName, PendingFile& pending);

// Writes all bytes, and compares them with the same range of the file it
// would replace. A comparison that cannot read is no failure: the file then
// counts as changed.
IoStatus WritePending(PendingFile& pending, const char* bytes, std::size_t count);

// Takes back every byte written from `at` on (at most what was written), so
// that writing goes on from there.
IoStatus RewindPending(PendingFile& pending, std::uint64_t at);

// Leaves the `count` bytes at `at`, not yet written, out of the comparison
// until PatchPending writes them.
void DeferComparing(PendingFile& pending, std::uint64_t at, std::size_t count);

// Writes `count` bytes at `at` over bytes already written, and compares
// them with the file it would replace.
IoStatus PatchPending(PendingFile& pending, std::uint64_t at, const char* bytes, std::size_t count);

// Renames the closed temporary file to `finalName`; when it has exactly the
// bytes of the file there, removes it instead and leaves that file untouched.
IoStatus PublishPending(PendingFile& pending, std::string_view finalName);

// Closes (if open) and removes the temporary file; nothing is published.
void DiscardPending(PendingFile& pending);

// Removes every temporary file not yet published. Safe in a signal handler.
void DiscardAllPending();

}  // namespace fbpage::platform
