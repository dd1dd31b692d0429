/*
 * Packs entries back to back into blocks and reads them out as views of the same bytes.
 * EntryStream runs `fill` on a worker thread, with blocks passing through the ring, or calls it
 * inside Next over block 0 when no thread was started. PackEntry and UnpackEntry must keep the
 * same field order and widths.
 */
#include "app/entry_handoff.h"

#include <cstring>
#include <utility>

#include "platform/worker_thread.h"

namespace fbpage {
namespace {

// A 3-byte text at offset 10 puts 3 in byte 10 and its bytes in 11 to 13, and leaves `at` at 14.
// The single length byte limits a text to 255 bytes.
void PutText(char* to, std::size_t& at, std::string_view text) {
  to[at] = static_cast<char>(static_cast<unsigned char>(text.size()));
  CopyShort(to + at + 1, text.data(), text.size());
  at += 1 + text.size();
}

std::string_view TakeText(const char* from, std::size_t& at) {
  // Through unsigned char, so that a length above 127 does not turn negative where char is signed.
  const std::size_t length = static_cast<unsigned char>(from[at]);
  const std::string_view text(from + at + 1, length);
  at += 1 + length;
  return text;
}

}  // namespace

PackedEntry EntryToPack(const PageEntry& entry, std::int64_t bytes, std::uint64_t note) {
  return {entry.fileName.view(), entry.sizeText.view(), entry.description.view(), entry.extended, bytes, note};
}

bool PackEntry(EntryBlock& block, const PackedEntry& entry) {
  const std::string_view extended = entry.extended.packed;
  const std::size_t size = 3 + entry.fileName.size() + entry.sizeText.size() + entry.description.size() + 4 +
                           extended.size() + 8 + 8;
  // PackEntry keeps `used` within kSize, so the subtraction does not wrap.
  if (size > EntryBlock::kSize - block.used) return false;
  // Past its first entry, a block takes entries only up to its mark.
  if (block.used != 0 && block.used + size > block.fillTo) return false;
  std::size_t at = block.used;
  PutText(block.bytes, at, entry.fileName);
  PutText(block.bytes, at, entry.sizeText);
  PutText(block.bytes, at, entry.description);
  const auto extendedSize = static_cast<std::uint32_t>(extended.size());
  // Copied as bytes because the texts before it can leave the number at any alignment.
  std::memcpy(block.bytes + at, &extendedSize, 4);
  // No lines is an empty view, whose data may be null.
  if (!extended.empty()) std::memcpy(block.bytes + at + 4, extended.data(), extended.size());
  at += 4 + extended.size();
  std::memcpy(block.bytes + at, &entry.bytes, 8);
  std::memcpy(block.bytes + at + 8, &entry.note, 8);
  block.used = at + 16;
  return true;
}

PackedEntry UnpackEntry(const EntryBlock& block, std::size_t& at) {
  PackedEntry entry;
  entry.fileName = TakeText(block.bytes, at);
  entry.sizeText = TakeText(block.bytes, at);
  entry.description = TakeText(block.bytes, at);
  std::uint32_t extendedSize = 0;
  std::memcpy(&extendedSize, block.bytes + at, 4);
  entry.extended = ExtendedLines{std::string_view(block.bytes + at + 4, extendedSize)};
  at += 4 + extendedSize;
  std::memcpy(&entry.bytes, block.bytes + at, 8);
  std::memcpy(&entry.note, block.bytes + at + 8, 8);
  at += 16;
  return entry;
}

EntryStream::EntryStream(EntryHandoff& handoff, std::function<bool(EntryBlock&)> fill, bool mayStartThread)
    : handoff_(handoff), fill_(std::move(fill)) {
  beside_ = mayStartThread && platform::StartWorkerThread(filler_, [this] {
    while (EntryBlock* block = BlockToFill(handoff_)) {
      ClearBlock(*block);
      const bool more = fill_(*block);
      // Handed over even when `fill` gave false: the last block can hold entries and carries the
      // mark that ends Next.
      HandOver(handoff_);
      if (!more) return;
    }
  });
}

bool EntryStream::Next(PackedEntry& entry, Failure& failure) {
  // A loop, since a block may arrive with no entries.
  while (block_ == nullptr || at_ == block_->used) {
    if (block_ != nullptr) {
      // Read before GiveBack, after which the filling thread may clear the block.
      const bool last = block_->last;
      if (beside_) GiveBack(handoff_);
      block_ = nullptr;
      if (last) {
        failure = std::move(handoff_.readFailure);
        return false;
      }
    }
    if (beside_) {
      block_ = BlockToTake(handoff_);
    } else {
      EntryBlock& block = handoff_.blocks[0];
      ClearBlock(block);
      fill_(block);
      block_ = &block;
    }
    at_ = 0;
  }
  entry = UnpackEntry(*block_, at_);
  return true;
}

void EntryStream::End() {
  if (!beside_) return;
  beside_ = false;
  block_ = nullptr;
  // Stopping comes before the join: a filler waiting for a free block would otherwise never
  // return.
  StopRing(handoff_);
  filler_.Join();
}

}  // namespace fbpage
