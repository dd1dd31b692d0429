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

// Whether standard output and standard error are the systemd journal's
// stream: JOURNAL_STREAM holds the device and inode of that stream as
// "DEVICE:INODE", and only a descriptor that is still it counts (a child
// whose stream was redirected inherits the variable but not the stream).
struct JournalStreams {
  bool output = false;
  bool error = false;
};
// Reads JOURNAL_STREAM and looks at descriptors 1 and 2 once, for the run.
void FindJournalStreams();
const JournalStreams& Journal();
// The same test on a descriptor, given the variable's value.
bool IsJournalStream(int fd, const char* journalStream);

// How a line of standard error weighs: in the journal, "<3>" marks an error
// and "<4>" a warning, so `journalctl -p warning` shows them.
enum class Severity { kError, kWarning };

// Writes `line` (ending with its LF) to standard error, after its
// priority's prefix when standard error is the journal.
void WriteErrorLine(Severity severity, std::string_view line);

// The time now, in seconds since 1970-01-01 UTC.
std::int64_t SecondsSinceEpoch();

}  // namespace fbpage::platform
