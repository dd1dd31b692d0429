// The entries of an area handed from the thread that reads the file base to
// the one that writes the page. They are packed one after another into a
// few blocks of bytes: the reading side fills one block while the page
// writer empties the one before, and the two meet once per block, not once
// per file. Each side keeps to its own files, in the order it always took
// them, so every read and write, and every failure, comes as before; the
// first failure in the order of the page is the one the run ends with.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include "filebase/page_entry.h"
#include "platform/failure.h"
#include "platform/worker_thread.h"
#include "text/short_text.h"

namespace fbpage {

using platform::Failure;

// An entry packs as its three texts, each after a length byte, its packed
// extended lines after a 4-byte length, and its size for the totals in 8
// bytes: at most this much for extended lines of `extendedBytes`.
constexpr std::size_t PackedEntrySize(std::size_t extendedBytes) {
  return 3 * (1 + ShortText::kCapacity) + 4 + extendedBytes + 8;
}

struct EntryBlock {
  static constexpr std::size_t kSize = 68 * 1024;
  std::size_t used = 0;
  bool last = false;  // no block follows: the reading side is done, or failed
  char bytes[kSize];
};

// An entry as the page writer takes it from its block: its bytes stay there.
struct PackedEntry {
  std::string_view fileName;
  std::string_view sizeText;
  std::string_view description;
  ExtendedLines extended;
  std::int64_t bytes = 0;  // for the totals
};

// Appends the entry and its size in bytes to the block; false, the block
// unchanged, when it does not fit.
bool PackEntry(EntryBlock& block, const PageEntry& entry, std::int64_t bytes);
// Takes the entry packed at `at`, which moves past it.
PackedEntry UnpackEntry(const EntryBlock& block, std::size_t& at);

struct EntryHandoff {
  static constexpr std::size_t kBlocks = 2;
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t filled = 0;   // blocks handed to the page writer so far
  std::uint64_t emptied = 0;  // blocks it gave back
  bool stopped = false;       // the page writer takes no more
  Failure readFailure;        // what ended the reading side, after its last block
  EntryBlock blocks[kBlocks];
};

// The reading side: the next block to fill, emptied, or null once the page
// writer stopped; HandOver passes it on.
EntryBlock* BlockToFill(EntryHandoff& handoff);
void HandOver(EntryHandoff& handoff);
// The page writer: the next block handed over (it waits for one), given
// back when emptied; StopReading tells the reading side to end.
EntryBlock& BlockToEmpty(EntryHandoff& handoff);
void GiveBack(EntryHandoff& handoff);
void StopReading(EntryHandoff& handoff);

// Fills blocks with `fill(block)`, which gives false when it filled the last
// one (setting `last`, and `readFailure` if reading failed), and empties each
// with `empty(block)`, in order, the two taking turns over one block. Gives
// the first failure of `empty`, else the reading side's.
template <typename Fill, typename Empty>
Failure TakeTurns(EntryHandoff& handoff, Fill& fill, Empty& empty) {
  EntryBlock& block = handoff.blocks[0];
  for (bool last = false; !last;) {
    block.used = 0;
    block.last = false;
    fill(block);
    FBPAGE_RETURN_IF_FAILED(empty(static_cast<const EntryBlock&>(block)));
    last = block.last;
  }
  return std::move(handoff.readFailure);
}

// The same, with `fill` on a thread of its own while `empty` runs here;
// TakeTurns where no thread can be started.
template <typename Fill, typename Empty>
Failure HandEntries(EntryHandoff& handoff, Fill fill, Empty empty) {
  std::thread reader;
  if (!platform::StartWorkerThread(reader, [&handoff, &fill] {
        while (EntryBlock* block = BlockToFill(handoff)) {
          const bool more = fill(*block);
          HandOver(handoff);
          if (!more) return;
        }
      })) {
    return TakeTurns(handoff, fill, empty);
  }
  Failure failure;
  for (bool last = false; !last && !failure.failed();) {
    const EntryBlock& block = BlockToEmpty(handoff);
    failure = empty(block);
    last = block.last;
    GiveBack(handoff);
  }
  StopReading(handoff);
  reader.join();
  if (!failure.failed()) failure = std::move(handoff.readFailure);
  return failure;
}

}  // namespace fbpage
