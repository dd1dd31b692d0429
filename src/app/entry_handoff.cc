#include "app/entry_handoff.h"

#include <cstring>

namespace fbpage {
namespace {

void PutText(char* to, std::size_t& at, std::string_view text) {
  to[at] = static_cast<char>(static_cast<unsigned char>(text.size()));
  CopyShort(to + at + 1, text.data(), text.size());
  at += 1 + text.size();
}

std::string_view TakeText(const char* from, std::size_t& at) {
  const std::size_t length = static_cast<unsigned char>(from[at]);
  const std::string_view text(from + at + 1, length);
  at += 1 + length;
  return text;
}

}  // namespace

bool PackEntry(EntryBlock& block, const PageEntry& entry, std::int64_t bytes) {
  const std::string_view extended = entry.extended.packed;
  const std::size_t size = 3 + entry.fileName.size() + entry.sizeText.size() + entry.description.size() + 4 +
                           extended.size() + 8;
  if (size > EntryBlock::kSize - block.used) return false;
  std::size_t at = block.used;
  PutText(block.bytes, at, entry.fileName.view());
  PutText(block.bytes, at, entry.sizeText.view());
  PutText(block.bytes, at, entry.description.view());
  const auto extendedSize = static_cast<std::uint32_t>(extended.size());
  std::memcpy(block.bytes + at, &extendedSize, 4);
  std::memcpy(block.bytes + at + 4, extended.data(), extended.size());
  at += 4 + extended.size();
  std::memcpy(block.bytes + at, &bytes, 8);
  block.used = at + 8;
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
  at += 8;
  return entry;
}

EntryBlock* BlockToFill(EntryHandoff& handoff) {
  std::unique_lock lock(handoff.mutex);
  handoff.changed.wait(lock, [&] {
    return handoff.stopped || handoff.filled - handoff.emptied < EntryHandoff::kBlocks;
  });
  if (handoff.stopped) return nullptr;
  EntryBlock& block = handoff.blocks[handoff.filled % EntryHandoff::kBlocks];
  block.used = 0;
  block.last = false;
  return &block;
}

void HandOver(EntryHandoff& handoff) {
  {
    const std::lock_guard lock(handoff.mutex);
    ++handoff.filled;
  }
  handoff.changed.notify_all();
}

EntryBlock& BlockToEmpty(EntryHandoff& handoff) {
  std::unique_lock lock(handoff.mutex);
  handoff.changed.wait(lock, [&] { return handoff.filled > handoff.emptied; });
  return handoff.blocks[handoff.emptied % EntryHandoff::kBlocks];
}

void GiveBack(EntryHandoff& handoff) {
  {
    const std::lock_guard lock(handoff.mutex);
    ++handoff.emptied;
  }
  handoff.changed.notify_all();
}

void StopReading(EntryHandoff& handoff) {
  {
    const std::lock_guard lock(handoff.mutex);
    handoff.stopped = true;
  }
  handoff.changed.notify_all();
}

}  // namespace fbpage
