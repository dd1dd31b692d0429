#include "platform/read_window.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/fault_seam.h"
#include "platform/worker_thread.h"

namespace fbpage::platform {
namespace {

// True when `position` lies ahead of the window's start within one more
// window: reads moving forward, which a refill at `position` serves.
bool MovingForward(const ReadWindow& window, std::uint64_t position) {
  return !window.filled || (position >= window.start && position - window.start < window.held + ReadWindow::kSize);
}

// True when the window holds all `want` bytes at `position`.
bool Holds(const ReadWindow& window, std::uint64_t position, std::size_t want) {
  return window.filled && position >= window.start && position - window.start <= window.held &&
         want <= window.held - (position - window.start);
}

// Fills the window from `position` on; its reads are the seam's unless `ahead`.
IoStatus Refill(File file, ReadWindow& window, std::uint64_t position, bool ahead) {
  window.filled = false;
  const IoStatus status = ahead ? ReadAheadAt(file, position, window.bytes, ReadWindow::kSize, window.held)
                                : ReadUpToAt(file, position, window.bytes, ReadWindow::kSize, window.held);
  if (!status.ok()) return status;
  window.start = position;
  window.filled = true;
  return {};
}

}  // namespace

IoStatus ReadThroughWindow(File file, ReadWindow& window, std::uint64_t position, char* buffer, std::size_t want,
                           std::size_t& got) {
  got = 0;
  if (!Holds(window, position, want)) {
    // A record bigger than the window, or one out of the forward run, is read on its own.
    if (want > ReadWindow::kSize || !MovingForward(window, position)) {
      return ReadUpToAt(file, position, buffer, want, got);
    }
    if (const IoStatus status = Refill(file, window, position, false); !status.ok()) return status;
  } else if (const IoStatus status = ReadHeld(file); !status.ok()) {
    return status;
  }
  const std::size_t at = static_cast<std::size_t>(position - window.start);
  got = std::min(want, window.held - std::min(at, window.held));
  std::memcpy(buffer, window.bytes + at, got);
  return {};
}

const char* ReadAheadThroughWindow(File file, ReadWindow& window, std::uint64_t position, std::size_t want,
                                   char* spare) {
  if (Holds(window, position, want)) return window.bytes + (position - window.start);
  if (want > ReadWindow::kSize || !MovingForward(window, position)) {
    std::size_t got = 0;
    return ReadAheadAt(file, position, spare, want, got).ok() && got == want ? spare : nullptr;
  }
  if (!Refill(file, window, position, true).ok()) return nullptr;
  return window.held >= want ? window.bytes : nullptr;
}

void SortByPosition(GatherItem* items, std::size_t count) {
  // A listing in upload order wants its records in file order already.
  const auto before = [](const GatherItem& a, const GatherItem& b) { return a.position < b.position; };
  if (!std::is_sorted(items, items + count, before)) std::sort(items, items + count, before);
}

IoStatus ReadThroughWindowAt(File file, ReadWindow& window, std::uint64_t position, char* buffer,
                             std::size_t want) {
  std::size_t got = 0;
  const IoStatus status = ReadThroughWindow(file, window, position, buffer, want, got);
  if (status.ok() && got < want) return IoStatus{kShortRead, 0};
  return status;
}

void EmptyWindow(ReadWindow& window) {
  window.start = 0;
  window.held = 0;
  window.filled = false;
}

IoStatus ReadHeld(File file) {
  // ReadUpToAt asks the seam for reads that go to the file.
  if (const int fault = InjectedFault(Operation::kRead, file.fd, {}); fault != 0) {
    errno = fault;
    return StatusFromErrno(Operation::kRead, {});
  }
  return {};
}

namespace {

// Reads the records of sorted items into out, `buffer` (a window's size)
// taking each read.
bool GatherSorted(File file, char* buffer, const GatherItem* items, std::size_t count, std::size_t size, char* out,
                  bool ahead) {
  // A stretch no record is in is read over when shorter than this, since
  // reading it costs less than another system call.
  constexpr std::uint64_t kSkipFrom = 16 * 1024;
  for (std::size_t first = 0; first < count;) {
    const std::uint64_t start = items[first].position;
    std::uint64_t end = start + size;
    std::size_t last = first + 1;
    while (last < count && items[last].position + size - start <= ReadWindow::kSize &&
           items[last].position <= end + kSkipFrom) {
      end = std::max(end, items[last].position + size);
      ++last;
    }
    std::size_t got = 0;
    const std::size_t want = static_cast<std::size_t>(end - start);
    const IoStatus status = ahead ? ReadAheadAt(file, start, buffer, want, got) : ReadUpToAt(file, start, buffer, want, got);
    if (!status.ok() || got < want) return false;
    for (; first < last; ++first) {
      std::memcpy(out + std::size_t{items[first].slot} * size, buffer + static_cast<std::size_t>(items[first].position - start),
                  size);
    }
  }
  return true;
}

// Empties the window, whose buffer takes reads, and sorts the items: false
// when a record does not fit a window.
bool PrepareGather(ReadWindow& window, GatherItem* items, std::size_t count, std::size_t size) {
  EmptyWindow(window);
  if (size > ReadWindow::kSize) return false;
  SortByPosition(items, count);
  return true;
}

}  // namespace

bool GatherRecords(File file, ReadWindow& window, GatherItem* items, std::size_t count, std::size_t size,
                   char* out, bool ahead) {
  return PrepareGather(window, items, count, size) && GatherSorted(file, window.bytes, items, count, size, out, ahead);
}

bool GatherRecordsShared(File file, ReadWindow& window, GatherHelpers& helpers, GatherItem* items,
                         std::size_t count, std::size_t size, char* out, bool ahead) {
  if (!PrepareGather(window, items, count, size)) return false;
  constexpr std::size_t kParts = GatherHelpers::kHelpers + 1;
  const auto part = [count](std::size_t i) { return count * i / kParts; };
  bool read[kParts] = {};
  RunInParts(kParts, [&](std::size_t i) {
    char* buffer = i == 0 ? window.bytes : helpers.buffers[i - 1];
    read[i] = GatherSorted(file, buffer, items + part(i), part(i + 1) - part(i), size, out, ahead);
  });
  return std::all_of(read, read + kParts, [](bool ok) { return ok; });
}

bool GatherRecordsHelped(File file, ReadWindow& window, MappedPtr<GatherHelpers>& helpers, GatherItem* items,
                         std::size_t count, std::size_t size, char* out, bool ahead) {
  if (count < kHelpedFrom) return GatherRecords(file, window, items, count, size, out, ahead);
  if (helpers == nullptr) helpers = MakeMapped<GatherHelpers>();
  return GatherRecordsShared(file, window, *helpers, items, count, size, out, ahead);
}

}  // namespace fbpage::platform
