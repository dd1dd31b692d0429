// Temporary pages are named ".fbpage-HOST-PID-XXXXXX.tmp", HOST being 16 hex
// digits that name this boot of this host and the PID namespace the run is
// in. Those of a run that was killed (SIGKILL, a power cut) would stay beside
// the pages, served by the web server, for good: a later run removes them.
// But an output directory may be shared with runs elsewhere (a container,
// another host over NFS), whose process ids mean nothing here: only a
// temporary of this host and namespace whose process is gone is removed at
// once; any other one only when it has not been written to for hours.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace fbpage::platform {

inline constexpr std::string_view kTemporaryPrefix = ".fbpage-";
inline constexpr std::string_view kTemporarySuffix = ".tmp";

// A temporary that no run writes to for this long is a killed run's.
inline constexpr std::chrono::hours kStaleAge{6};

// What a temporary page's name says of its run.
struct TemporaryOwner {
  bool isTemporary = false;  // a name of either form below
  bool hasHost = false;      // false: the older ".fbpage-PID-XXXXXX.tmp", of no known host
  std::uint64_t host = 0;
  long pid = 0;
};

// Reads ".fbpage-HOST-PID-*.tmp" and ".fbpage-PID-*.tmp"; any other name
// is no temporary page.
TemporaryOwner ReadTemporaryName(std::string_view name);

// ".fbpage-HOST-PID-" of this process: what its temporary names begin with.
// Where the host or the namespace cannot be learnt (no /proc), HOST is a
// random number no other run has, so its temporaries go by age alone.
const std::string& TemporaryNameHead();

// Removes from `directory` (a path ending with "/", or empty for the current
// directory) every stale temporary page, as above. Each directory is looked
// at once per process, at its first call; a directory that cannot be read
// is left alone.
void RemoveStaleTemporaries(const std::string& directory);

}  // namespace fbpage::platform
