/*
 * Edits a text in place by shifting or cutting its bytes, bounding each count so that the length
 * never passes 255.
 */
#include "text/short_text.h"

#include <algorithm>
#include <cstring>

namespace fbpage {

void ShortText::Insert(std::size_t at, std::string_view text) {
  at = std::min<std::size_t>(at, length_);
  const std::size_t inserted = std::min(text.size(), kCapacity - at);
  // The part of the tail that still fits: 3 bytes inserted at 250 in a full text keep 2 of its
  // last 5.
  const std::size_t keptTail = std::min<std::size_t>(length_ - at, kCapacity - at - inserted);
  // Moved first, or the insertion would overwrite it.
  std::memmove(bytes_ + at + inserted, bytes_ + at, keptTail);
  std::memcpy(bytes_ + at, text.data(), inserted);
  length_ = static_cast<std::uint8_t>(at + inserted + keptTail);
}

void ShortText::Truncate(std::size_t count) {
  if (count < length_) length_ = static_cast<std::uint8_t>(count);
}

void ShortText::RemovePrefix(std::size_t count) {
  count = std::min<std::size_t>(count, length_);
  std::memmove(bytes_, bytes_ + count, length_ - count);
  length_ = static_cast<std::uint8_t>(length_ - count);
}

}  // namespace fbpage
