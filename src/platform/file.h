// Plain file access: the only place that calls open, read, write and close.
// Every call reports an IoStatus; error 0 means success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/error_numbers.h"

namespace fbpage::platform {

struct IoStatus {
  int error = 0;    // 0, or the number the failure rule reports
  int osErrno = 0;  // errno behind `error`, 0 for a short read or write
  bool ok() const { return error == 0; }
};

struct File {
  int fd = -1;
};

// The status for the current errno after `operation` on `name` failed.
IoStatus StatusFromErrno(Operation operation, std::string_view name);

// A name of a file to read, resolved once: the exact name when it exists,
// else the first entry of its directory (in byte order) whose name matches
// the last component without regard to ASCII case. A caller that opens one
// file many times keeps it, so the directory is searched once.
struct FileName {
  std::string asked;    // the name as given, cut before its first NUL; reports and faults name it
  std::string path;     // what is opened
  bool isFile = false;  // an open has seen that it is no directory
};
FileName ResolveName(std::string_view name);

// The names of the directories a run has looked files up in, each kept
// folded to lower case (the folded name, and the first matching entry in
// byte order), so that a run with many areas of lower-case files reads each
// directory once, not once per file. A directory is read again when a name
// is not among its kept names and the directory may have changed since: its
// modification time differs from when it was read, or lay too close to that
// read to tell a later change from it.
struct KeptNames {
  std::map<std::string, std::string> byFolded;
  std::int64_t modified = 0;  // the directory's modification time, in ns
  bool settled = false;       // modified well before the names were read
};
struct DirectoryNames {
  std::map<std::string, KeptNames, std::less<>> directories;
};
// ResolveName, looking the name up in `known` when it is not there as asked.
FileName ResolveName(std::string_view name, DirectoryNames& known);

// The osErrno of an open refused because the file is no regular file and no
// directory (a FIFO, a device, a socket): such a file could block a read for
// ever, so it is never read. Error number 5, reason "not a regular file".
inline constexpr int kNotRegularFile = -1;

// What a file is, as fstat tells it: a file changed during a run shows here.
struct FileIdentity {
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;  // st_mtim
  std::int64_t changedNs = 0;   // st_ctim
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// Opens an existing regular file for reading only, without waiting on it. A
// directory does not open (EISDIR), nor any other file that is not regular
// (kNotRegularFile).
IoStatus OpenForReading(FileName& name, File& file);
// The same, giving the file's identity from the fstat that tells a regular
// file from the rest.
IoStatus OpenForReading(FileName& name, File& file, FileIdentity& identity);
// The same for a name resolved on the spot.
IoStatus OpenForReading(std::string_view name, File& file);

// True when a failed open found no file at all (ENOENT, ENOTDIR) or one that
// is not regular: what a caller may take as a file that is not there.
bool FoundNoRegularFile(const IoStatus& status);

// Reads up to `want` bytes; `got` < `want` only at the end of the file.
IoStatus ReadSome(File file, char* buffer, std::size_t want, std::size_t& got);

// Reads exactly `want` bytes at `position`; fewer there is kShortRead.
IoStatus ReadAt(File file, std::uint64_t position, char* buffer, std::size_t want);

// Reads up to `want` bytes at `position`; `got` < `want` only where the file
// ends first (0 at or past its end).
IoStatus ReadUpToAt(File file, std::uint64_t position, char* buffer, std::size_t want, std::size_t& got);
// The same on a descriptor, without asking the test build's fault seam: for
// a reader that asked it already for this read.
IoStatus PreadUpTo(int fd, std::uint64_t position, char* buffer, std::size_t want, std::size_t& got);

IoStatus FileSize(File file, std::uint64_t& size);
// The file's size, modification and change time as they are now.
IoStatus IdentifyFile(File file, FileIdentity& identity);

// Writes all bytes; a write that puts fewer is kShortWrite.
IoStatus WriteAll(File file, const char* bytes, std::size_t count);
// Writes all `count` bytes at `position`, leaving the file's offset as it was.
IoStatus WriteAllAt(File file, std::uint64_t position, const char* bytes, std::size_t count);

// Closes the file and marks it closed.
IoStatus Close(File& file);

// Closes the file if it is open, ignoring the result: for inputs left open
// when a run ends early.
void CloseQuietly(File& file);

// The name cut before its first NUL, as every file call uses it.
std::string_view UsableName(std::string_view name);

}  // namespace fbpage::platform
