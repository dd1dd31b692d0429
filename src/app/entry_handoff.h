// The entries of an area handed from one thread to the next: from the side
// that reads the file base to the one that writes the page, or between two
// sides that share the reading. They are packed one after another into a
// few blocks of bytes: one side fills a block while the next empties the one
// before, and the two meet once per block, not once per file. Each side
// keeps to its own files, in the order it always took them, so every read
// and write, and every failure, comes as before; the first failure in the
// order of the page is the one the run ends with.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>
#include <utility>

#include "filebase/page_entry.h"
#include "platform/failure.h"
#include "platform/worker_thread.h"
#include "text/short_text.h"

namespace fbpage {

using platform::Failure;

// An entry packs as its three texts, each after a length byte, its packed
// extended lines after a 4-byte length, its size for the totals and its note
// in 8 bytes each: at most this much for extended lines of `extendedBytes`.
constexpr std::size_t PackedEntrySize(std::size_t extendedBytes) {
  return 3 * (1 + ShortText::kCapacity) + 4 + extendedBytes + 8 + 8;
}

struct EntryBlock {
  static constexpr std::size_t kSize = 68 * 1024;
  std::size_t used = 0;
  std::size_t fillTo = kSize;  // no entry is packed past this but the first
  bool last = false;           // no block follows: the filling side is done, or failed
  char bytes[kSize];
};

// Makes a block ready to be filled again, up to `fillTo` bytes.
inline void ClearBlock(EntryBlock& block, std::size_t fillTo = EntryBlock::kSize) {
  block.used = 0;
  block.fillTo = fillTo;
  block.last = false;
}

// An entry as the taking side has it from its block: its bytes stay there.
struct PackedEntry {
  std::string_view fileName;
  std::string_view sizeText;
  std::string_view description;
  ExtendedLines extended;
  std::int64_t bytes = 0;  // for the totals
  // What one reading side tells the next about the entry, when the reading
  // of an area is shared between two.
  std::uint64_t note = 0;
};

// Appends the entry to the block; false, the block unchanged, when it does
// not fit.
bool PackEntry(EntryBlock& block, const PackedEntry& entry);
// The entry as it packs: views of its texts.
PackedEntry EntryToPack(const PageEntry& entry, std::int64_t bytes, std::uint64_t note = 0);
// Takes the entry packed at `at`, which moves past it.
PackedEntry UnpackEntry(const EntryBlock& block, std::size_t& at);

// Blocks handed from a filling side to a taking side, `kCount` in flight.
template <typename Block, std::size_t kCount>
struct BlockRing {
  static constexpr std::size_t kBlocks = kCount;
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t filled = 0;   // blocks handed over so far
  std::uint64_t emptied = 0;  // blocks given back
  bool stopped = false;       // the taking side takes no more, or the run ends
  Failure readFailure;        // what ended the filling side, after its last block
  Block blocks[kCount];
};

using EntryHandoff = BlockRing<EntryBlock, 3>;

// Waits until `ready()` or the ring is stopped: then the block `count`
// names, or null.
template <typename Ring, typename Ready>
auto* WaitForBlock(Ring& ring, Ready ready, const std::uint64_t& count) {
  std::unique_lock lock(ring.mutex);
  ring.changed.wait(lock, [&] { return ring.stopped || ready(); });
  return ring.stopped ? nullptr : &ring.blocks[count % Ring::kBlocks];
}

// Makes `change` to the ring under its lock, then wakes both sides.
template <typename Ring, typename Change>
void ChangeRing(Ring& ring, Change change) {
  {
    const std::lock_guard lock(ring.mutex);
    change();
  }
  ring.changed.notify_all();
}

// The filling side: the next block to fill, emptied, or null once the ring
// is stopped; HandOver passes it on. The block is as it was left: the
// filling side resets it.
template <typename Ring>
auto* BlockToFill(Ring& ring) {
  return WaitForBlock(ring, [&] { return ring.filled - ring.emptied < Ring::kBlocks; }, ring.filled);
}

template <typename Ring>
void HandOver(Ring& ring) {
  ChangeRing(ring, [&] { ++ring.filled; });
}

// The taking side: the next block handed over (it waits for one), or null
// once the ring is stopped; given back when emptied.
template <typename Ring>
auto* BlockToTake(Ring& ring) {
  return WaitForBlock(ring, [&] { return ring.filled > ring.emptied; }, ring.emptied);
}

template <typename Ring>
void GiveBack(Ring& ring) {
  ChangeRing(ring, [&] { ++ring.emptied; });
}

// Ends both sides' waits for good.
template <typename Ring>
void StopRing(Ring& ring) {
  ChangeRing(ring, [&] { ring.stopped = true; });
}

// The taking side of a handoff: the entries of the blocks `fill` fills, one
// by one. `fill(block)` gives false when it filled the last block (setting
// `last`, and the handoff's `readFailure` if reading failed); it runs on a
// thread of its own where one can be started (and `mayStartThread`), else
// here, in turns with the taking, over one block. Ending the stream, or its
// end of life, tells the filling side to stop and waits for it.
class EntryStream {
 public:
  EntryStream(EntryHandoff& handoff, std::function<bool(EntryBlock&)> fill, bool mayStartThread = true);
  ~EntryStream() { End(); }
  EntryStream(const EntryStream&) = delete;
  EntryStream& operator=(const EntryStream&) = delete;

  // The next entry, its bytes valid until the next call; false after the
  // last, with `failure` what ended the filling side (none at a plain end),
  // and not to be called again.
  bool Next(PackedEntry& entry, Failure& failure);
  // Shows `see` the entries after the last one Next gave that are already at
  // hand (those of its block), in order, until `see` gives false.
  template <typename See>
  void LookAhead(See see) const {
    if (block_ == nullptr) return;
    for (std::size_t at = at_; at < block_->used;) {
      if (!see(UnpackEntry(*block_, at))) return;
    }
  }
  void End();

 private:
  EntryHandoff& handoff_;
  std::function<bool(EntryBlock&)> fill_;
  platform::WorkerThread filler_;
  bool beside_ = false;
  const EntryBlock* block_ = nullptr;  // taken and not yet given back
  std::size_t at_ = 0;
};

}  // namespace fbpage
