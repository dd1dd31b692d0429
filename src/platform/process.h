// The process itself: where its program file is, its standard streams.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fbpage::platform {

// Opens /dev/null on each of descriptors 0-2 that is closed, so no file the
// run opens later takes its place and receives console text. False when one
// stays closed (/dev/null does not open).
bool OpenClosedStandardDescriptors();

// Full path of the running program file (from /proc/self/exe); empty if unknown.
std::string ExecutablePath();

// Writes all bytes to a descriptor, standard output or standard error,
// unbuffered, so they stand after everything written earlier. Failures are
// ignored: there is nowhere left to report them.
void WriteDescriptor(int fd, std::string_view bytes);
void WriteStandardOutput(std::string_view bytes);
void WriteStandardError(std::string_view bytes);

// The time now, in seconds since 1970-01-01 UTC.
std::int64_t SecondsSinceEpoch();

}  // namespace fbpage::platform
