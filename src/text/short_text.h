// ShortText: 0 to 255 bytes of any value, NUL included, with an explicit
// length. Assigning, appending and inserting keep the first 255 bytes of the
// result and drop the rest without complaint. It lives on the stack and is
// copied by value; nothing is allocated.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace fbpage {

// Copies `count` bytes, at most 255, between ranges that do not overlap, in
// moves of a fixed size. Nearly every copy of a run is this short, and a
// general copy spends more in getting started than in moving them.
// Each move stays within the `count` bytes; where a short literal is copied,
// GCC can lose track of `count` under the sanitizers and warns about the
// wider moves of branches that `count` never takes.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
inline void CopyShort(char* to, const char* from, std::size_t count) {
  if (count >= 16) {
    for (std::size_t i = 0; i + 16 < count; i += 16) std::memcpy(to + i, from + i, 16);
    std::memcpy(to + count - 16, from + count - 16, 16);
  } else if (count >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + count - 8, from + count - 8, 8);
  } else if (count >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + count - 4, from + count - 4, 4);
  } else if (count > 0) {
    to[0] = from[0];
    to[count / 2] = from[count / 2];
    to[count - 1] = from[count - 1];
  }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

class ShortText {
 public:
  static constexpr std::size_t kCapacity = 255;

  // The bytes past the length are never read, so they are left as they are.
  ShortText() {}
  explicit ShortText(std::string_view text) { Append(text); }
  // A copy moves the bytes in use, not all 255.
  ShortText(const ShortText& other) : length_(other.length_) { CopyShort(bytes_, other.bytes_, length_); }
  ShortText& operator=(const ShortText& other) {
    if (this != &other) {
      length_ = other.length_;
      CopyShort(bytes_, other.bytes_, length_);
    }
    return *this;
  }

  std::size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }
  char operator[](std::size_t i) const { return bytes_[i]; }
  char back() const { return bytes_[length_ - 1]; }
  std::string_view view() const { return {bytes_, length_}; }
  const char* data() const { return bytes_; }

  // Replaces the text by as many leading bytes of `text` as fit.
  void Assign(std::string_view text) {
    length_ = 0;
    Append(text);
  }
  // Appends as many leading bytes of `text` as fit.
  void Append(std::string_view text) {
    const std::size_t fit = std::min(text.size(), kCapacity - length_);
    CopyShort(bytes_ + length_, text.data(), fit);
    length_ = static_cast<std::uint8_t>(length_ + fit);
  }
  void Append(char c) {
    if (length_ < kCapacity) bytes_[length_++] = c;
  }
  // Inserts `text` before position `at` (at most size()); the result is cut at 255.
  void Insert(std::size_t at, std::string_view text);
  // Keeps the first `count` bytes (no effect when the text is shorter).
  void Truncate(std::size_t count);
  // Drops the first `count` bytes.
  void RemovePrefix(std::size_t count);
  bool Full() const { return length_ == kCapacity; }

  friend bool operator==(const ShortText& a, const ShortText& b) { return a.view() == b.view(); }

 private:
  std::uint8_t length_ = 0;
  char bytes_[kCapacity];
};

// Appends every part in turn, as a line is composed by successive appends.
template <typename... Parts>
ShortText Compose(const Parts&... parts) {
  ShortText text;
  (text.Append(std::string_view(parts)), ...);
  return text;
}

// A path composed whole from its parts. Each part keeps its own cut, but
// the path is not cut after 255 bytes, so two long names never become one
// file: only the system's own limits apply to it.
template <typename... Parts>
std::string ComposePath(const Parts&... parts) {
  std::string path;
  (path.append(std::string_view(parts)), ...);
  return path;
}

}  // namespace fbpage
