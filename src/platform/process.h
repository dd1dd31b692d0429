// The process itself: where its program file is, its standard streams.
#pragma once

#include <string>
#include <string_view>

namespace fbpage::platform {

// Full path of the running program file (from /proc/self/exe); empty if unknown.
std::string ExecutablePath();

// Writes all bytes to a descriptor, standard output or standard error,
// unbuffered, so they stand after everything written earlier. Failures are
// ignored: there is nowhere left to report them.
void WriteDescriptor(int fd, std::string_view bytes);
void WriteStandardOutput(std::string_view bytes);
void WriteStandardError(std::string_view bytes);

}  // namespace fbpage::platform
