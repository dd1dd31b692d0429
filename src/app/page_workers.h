// An area's page composed on several threads at once. One thread reads the
// entries, in the order of the page, into blocks; the blocks go round the
// workers in turn, each worker completing its block's entries and composing
// their lines into page bytes; the calling thread writes the page bytes
// block after block, in the order the entries were read. The first failure
// in the order of the page is the one the run ends with: a worker's comes
// after the bytes of the entries before it, and the reader's after every
// entry it read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "app/entry_handoff.h"
#include "pages/modern_page.h"
#include "pages/page_lines.h"
#include "platform/failure.h"
#include "platform/mapped_memory.h"
#include "platform/worker_thread.h"
#include "text/line_scan.h"

namespace fbpage {

// Page bytes a worker composed, in the order of their entries.
struct ComposedBlock {
  static constexpr std::size_t kSize = 64 * 1024;
  std::size_t used = 0;
  bool chunkEnd = false;  // the last block of the entries of one block read
  bool last = false;      // no block follows from any worker: the ring's readFailure says why
  AreaTotals totals;      // of the entries whose lines begin here
  char bytes[kSize];
};

// A line composed in place, with its CR LF, fits a block.
static_assert(ComposedBlock::kSize >= kLineSpace + 2);

// What a worker takes and gives: two blocks in flight each way.
struct WorkerRings {
  BlockRing<EntryBlock, 2> entries;
  BlockRing<ComposedBlock, 2> composed;
};

// The lines of one entry in the modern layout (pages/modern_page.h).
template <typename Put>
bool PutModernEntryLines(Put put, const EntryLook& look, const PackedEntry& entry) {
  if (!put([&](char* space) { return ComposeModernLinkLine(space, look.urlPrefix, entry.fileName); })) return false;
  if (!put([&](char* space) { return ComposeModernSizeLine(space, entry.sizeText); })) return false;
  if (entry.extended.empty()) {
    return put([&](char* space) { return ComposeModernDescriptionLine(space, entry.description); });
  }
  if (!put([](char* space) { return ComposeParts(space, kExtendedStartLine); })) return false;
  ExtendedLines lines = entry.extended;
  std::string_view line;
  while (TakeLine(lines, line)) {
    const bool last = lines.empty();
    if (!put([&](char* space) { return ComposeModernExtendedLine(space, line, last); })) return false;
  }
  return true;
}

// The lines of one entry, each composed by `put(compose)`, which gives false
// to stop: the separator, the link, then the description or the extended
// lines.
template <typename Put>
bool PutEntryLines(Put put, const EntryLook& look, const PackedEntry& entry) {
  if (look.layout == Layout::kModern) return PutModernEntryLines(put, look, entry);
  if (!put([](char* space) { return ComposeParts(space, kSeparatorLine); })) return false;
  if (!put([&](char* space) { return ComposeLinkLine(space, look.urlPrefix, entry.fileName, entry.sizeText); })) {
    return false;
  }
  if (entry.extended.empty()) {
    return put([&](char* space) { return ComposeDescriptionLine(space, entry.description); });
  }
  ExtendedLines lines = entry.extended;
  std::string_view line;
  while (TakeLine(lines, line)) {
    if (!put([&](char* space) { return ComposeDescriptionLine(space, line); })) return false;
  }
  return true;
}

// The composing side of one worker: lines into its blocks, handed over as
// they fill; false once the run stopped taking them.
class ComposedOutput {
 public:
  explicit ComposedOutput(BlockRing<ComposedBlock, 2>& ring) : ring_(ring) {}
  bool Begin() {
    block_ = BlockToFill(ring_);
    if (block_ == nullptr) return false;
    block_->used = 0;
    block_->chunkEnd = block_->last = false;
    block_->totals = {};
    return true;
  }
  template <typename Compose>
  bool PutLine(Compose compose) {
    if (ComposedBlock::kSize - block_->used < kLineSpace + 2) {
      HandOver(ring_);
      if (!Begin()) return false;
    }
    char* space = block_->bytes + block_->used;
    const std::size_t length = compose(space);
    space[length] = kCr;
    space[length + 1] = kLf;
    block_->used += length + 2;
    return true;
  }
  void Count(std::int64_t bytes) {
    block_->totals.fileCount += 1;
    block_->totals.totalBytes += bytes;
  }
  // Hands over the last block of a chunk; `last` with what ended the run.
  void EndChunk(bool last, Failure failure) {
    block_->chunkEnd = true;
    block_->last = last;
    if (last) ring_.readFailure = std::move(failure);
    HandOver(ring_);
  }

 private:
  BlockRing<ComposedBlock, 2>& ring_;
  ComposedBlock* block_ = nullptr;
};

// Runs the reader and `workers` workers on threads of their own and writes
// their bytes here. `fill(block)` fills the next block with entries and
// gives false when it filled the last (with `readFailure` set when reading
// failed); `finish(worker, entry, first)` completes an entry on its worker,
// `first` for the first of a block, whose entries follow on from another
// worker's;
// `write(bytes, count)` writes page bytes, giving a failure. Each block is
// filled to `fillTo` bytes of entries: as much as its worker's composed
// ring holds once composed, so that a worker composes a whole block without
// waiting for the writer to come round to it. False when the threads could
// not all be started: nothing has been read then.
template <typename Fill, typename Finish, typename Write>
bool ComposeOnWorkers(std::size_t workers, std::size_t fillTo, Fill fill, Failure& readFailure, Finish finish,
                      Write write, const EntryLook& look, AreaTotals& totals, Failure& failure) {
  std::vector<platform::MappedPtr<WorkerRings>> rings;
  for (std::size_t w = 0; w < workers; ++w) rings.push_back(platform::MakeMapped<WorkerRings>());
  std::vector<platform::WorkerThread> threads(workers + 1);
  const auto stopAll = [&] {
    for (const auto& ring : rings) {
      StopRing(ring->entries);
      StopRing(ring->composed);
    }
    for (platform::WorkerThread& thread : threads) thread.Join();
  };
  const auto work = [&rings, &finish, &look](std::size_t w) {
    WorkerRings& mine = *rings[w];
    ComposedOutput output(mine.composed);
    for (;;) {
      EntryBlock* in = BlockToTake(mine.entries);
      if (in == nullptr || !output.Begin()) return;
      Failure finished;
      for (std::size_t at = 0; at < in->used;) {
        const bool first = at == 0;
        PackedEntry entry = UnpackEntry(*in, at);
        if (finished = finish(w, entry, first); finished.failed()) break;
        output.Count(entry.bytes);
        if (!PutEntryLines([&](auto compose) { return output.PutLine(compose); }, look, entry)) return;
      }
      const bool last = in->last || finished.failed();
      if (!finished.failed() && in->last) finished = std::move(mine.entries.readFailure);
      GiveBack(mine.entries);
      output.EndChunk(last, std::move(finished));
      if (last) return;
    }
  };
  for (std::size_t w = 0; w < workers; ++w) {
    if (!platform::StartWorkerThread(threads[w], [&work, w] { work(w); })) {
      stopAll();
      return false;
    }
  }
  const auto read = [&] {
    for (std::size_t w = 0;; w = (w + 1) % rings.size()) {
      auto& ring = rings[w]->entries;
      EntryBlock* block = BlockToFill(ring);
      if (block == nullptr) return;
      ClearBlock(*block, fillTo);
      const bool more = fill(*block);
      if (!more) ring.readFailure = std::move(readFailure);
      HandOver(ring);
      if (!more) return;
    }
  };
  if (!platform::StartWorkerThread(threads[workers], read)) {
    stopAll();
    return false;
  }
  for (std::size_t w = 0;;) {
    auto& ring = rings[w]->composed;
    ComposedBlock* block = BlockToTake(ring);
    if (Failure written = write(block->bytes, block->used); written.failed()) {
      failure = std::move(written);
      break;
    }
    totals.fileCount += block->totals.fileCount;
    totals.totalBytes += block->totals.totalBytes;
    const bool chunkEnd = block->chunkEnd;
    const bool last = block->last;
    GiveBack(ring);
    if (last) {
      failure = std::move(ring.readFailure);
      break;
    }
    if (chunkEnd) w = (w + 1) % rings.size();
  }
  stopAll();
  return true;
}

}  // namespace fbpage
