/*
 * Runs gather in one buffer per group, and a buffer without room for the next run is appended to a
 * single unnamed file as a chunk whose head links back to the group's chunk before. Chunks of
 * different groups therefore interleave in the file, all placed at the shared `end`. PutInGroup
 * writes out only what has to make room, so WriteOutGroups must follow the last run before the
 * chains that start at `last` reach everything.
 */
#include "platform/scratch_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/worker_thread.h"

namespace fbpage::platform {

bool OpenScratch(File& file) {
#ifdef O_TMPFILE
  const char* directory = std::getenv("TMPDIR");
  if (directory == nullptr || *directory == '\0') directory = "/tmp";
  const int fd = ::open(directory, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  file.fd = fd;
  return true;
#else
  (void)file;
  return false;
#endif
}

bool WriteScratchAt(File file, std::uint64_t position, const char* bytes, std::size_t count) {
  std::size_t put = 0;
  while (put < count) {
    const ssize_t n = ::pwrite(file.fd, bytes + put, count - put, static_cast<off_t>(position + put));
    if (n < 0 && errno == EINTR) continue;
    // A write that puts nothing counts as a failure too, since repeating it might never end.
    if (n <= 0) return false;
    put += static_cast<std::size_t>(n);
  }
  return true;
}

namespace {

void Put32(char* bytes, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t Get32(const char* bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value |= std::uint32_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  return value;
}

// A group's first chunk, 100 bytes at offset 0, leaves `last` at 1 and `end` at 100; its next, if
// written there, stores 1 in its head and sets `last` to 101. These fields move only after the
// write succeeds, so a failed one leaves the chain as it was.
bool WriteOut(ScratchGroups& scratch, std::size_t group) {
  if (scratch.used[group] <= ScratchGroups::kChunkHead) return true;
  char* buffer = scratch.buffers + group * scratch.room;
  Put32(buffer, static_cast<std::uint32_t>(scratch.last[group]));
  Put32(buffer + 4, static_cast<std::uint32_t>(scratch.last[group] >> 32));
  Put32(buffer + 8, static_cast<std::uint32_t>(scratch.used[group] - ScratchGroups::kChunkHead));
  if (!WriteScratchAt(scratch.file, scratch.end, buffer, scratch.used[group])) return false;
  scratch.last[group] = scratch.end + 1;
  scratch.end += scratch.used[group];
  scratch.used[group] = ScratchGroups::kChunkHead;
  return true;
}

}  // namespace

bool OpenScratchGroups(ScratchGroups& scratch, std::size_t groups, char* buffers, std::size_t room) {
  CloseScratchGroups(scratch);
  if (groups == 0 || groups > ScratchGroups::kMaxGroups || room <= ScratchGroups::kChunkHead) return false;
  if (!OpenScratch(scratch.file)) return false;
  scratch.end = 0;
  scratch.groups = groups;
  scratch.room = room;
  scratch.buffers = buffers;
  for (std::size_t group = 0; group < groups; ++group) {
    scratch.last[group] = 0;
    scratch.used[group] = ScratchGroups::kChunkHead;
  }
  return true;
}

// The run is counted as used before the caller has filled it in, so its bytes must be in place
// before the next call for this group, which may write the buffer out.
char* PutInGroup(ScratchGroups& scratch, std::size_t group, std::size_t size) {
  if (scratch.used[group] + size > scratch.room && !WriteOut(scratch, group)) return nullptr;
  char* at = scratch.buffers + group * scratch.room + scratch.used[group];
  scratch.used[group] += size;
  return at;
}

bool WriteOutGroups(ScratchGroups& scratch) {
  for (std::size_t group = 0; group < scratch.groups; ++group) {
    if (!WriteOut(scratch, group)) return false;
  }
  return true;
}

bool ReadChunk(const ScratchGroups& scratch, std::uint64_t& next, char* chunk, std::size_t& size) {
  std::size_t got = 0;
  // `next` must not be 0 here. Asking for `room` bytes may run into the following chunk or meet
  // the file's end; both are fine while the head and its `size` bytes have arrived.
  if (!ReadAheadAt(scratch.file, next - 1, chunk, scratch.room, got).ok() || got < ScratchGroups::kChunkHead) {
    return false;
  }
  next = Get32(chunk) | std::uint64_t{Get32(chunk + 4)} << 32;
  size = Get32(chunk + 8);
  return ScratchGroups::kChunkHead + size <= got;
}

void CloseScratchGroups(ScratchGroups& scratch) {
  CloseQuietly(scratch.file);
  scratch.groups = 0;
}

void CloseScratchGroupsAside(ScratchGroups* scratches, std::size_t count) {
  std::vector<File> files;
  for (std::size_t i = 0; i < count; ++i) {
    if (scratches[i].file.fd >= 0) files.push_back(scratches[i].file);
    scratches[i].file = File{};
    scratches[i].groups = 0;
  }
  if (files.empty()) return;
  WorkerThread closer;
  // The thread gets its own copy of the list, so it needs nothing of the caller's, and the list is
  // still here to close if it does not start.
  if (!StartWorkerThread(closer, [files]() mutable {
        for (File& file : files) CloseQuietly(file);
      })) {
    for (File& file : files) CloseQuietly(file);
    return;
  }
  closer.Detach();
}

}  // namespace fbpage::platform
