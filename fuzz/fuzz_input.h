// What the fuzz targets share: a scratch directory of their own and a way to
// put the fuzzer's bytes into the files the readers open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "filebase_writer.h"

namespace fbpage::fuzz {

// A directory for this process, made once, kept for the whole session and
// removed when the fuzzer exits normally (after a crash it stays to look at).
inline const std::string& ScratchDirectory() {
  static const std::string directory = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "fbpage-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  static const bool removedAtExit = [] {
    return std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(directory, ignored);
    }) == 0;
  }();
  (void)removedAtExit;
  return directory;
}

// Writes a file whole; a failure aborts, as a finding would.
using testing::WriteWholeFile;

// Takes the input apart front to back.
class InputBytes {
 public:
  InputBytes(const std::uint8_t* data, std::size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}
  std::uint8_t Byte() {
    if (rest_.empty()) return 0;
    const auto byte = static_cast<std::uint8_t>(rest_[0]);
    rest_.remove_prefix(1);
    return byte;
  }
  // The next `count` bytes, or fewer at the end.
  std::string_view Take(std::size_t count) {
    const std::string_view taken = rest_.substr(0, count);
    rest_.remove_prefix(taken.size());
    return taken;
  }
  std::string_view Rest() const { return rest_; }

 private:
  std::string_view rest_;
};

// Stops the fuzzer with a message when a property of a result does not hold.
#define FBPAGE_FUZZ_CHECK(condition)                                                  \
  do {                                                                                \
    if (!(condition)) {                                                               \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                   \
    }                                                                                 \
  } while (false)

}  // namespace fbpage::fuzz
