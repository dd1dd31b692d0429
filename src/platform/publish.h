// Pages are written to a temporary file beside their final name and renamed
// over it only once complete, so a web server never serves half a page and a
// failed run leaves the previous page in place.
#pragma once

#include <string_view>

#include "platform/file.h"

namespace fbpage::platform {

struct PendingFile {
  File file;
  int slot = -1;  // entry in the table of temporary files to remove on exit
};

// Creates an empty temporary file in the directory of `finalName`. It takes
// the mode of an existing `finalName`, else what a plain create would give.
IoStatus CreatePending(std::string_view finalName, PendingFile& pending);

// Renames the closed temporary file to `finalName`.
IoStatus PublishPending(PendingFile& pending, std::string_view finalName);

// Closes (if open) and removes the temporary file; nothing is published.
void DiscardPending(PendingFile& pending);

// Removes every temporary file not yet published. Safe in a signal handler.
void DiscardAllPending();

}  // namespace fbpage::platform
