// Temporary pages are named ".fbpage-PID-XXXXXX.tmp". Those of a run that
// was killed (SIGKILL, a power cut) would stay beside the pages, served by
// the web server, for good: a later run removes them.
#pragma once

#include <string>
#include <string_view>

namespace fbpage::platform {

inline constexpr std::string_view kTemporaryPrefix = ".fbpage-";
inline constexpr std::string_view kTemporarySuffix = ".tmp";

// The process id a temporary page's name carries, or 0 when the name is not
// one of ".fbpage-PID-*.tmp".
long TemporaryOwner(std::string_view name);

// Removes from `directory` (a path ending with "/", or empty for the current
// directory) every temporary page whose process no longer exists. Each
// directory is looked at once per process, at its first call; a directory
// that cannot be read is left alone.
void RemoveStaleTemporaries(const std::string& directory);

}  // namespace fbpage::platform
