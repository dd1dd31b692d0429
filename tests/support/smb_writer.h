// Writes current-format file bases (.shd, .sid, .sdt) from readable values,
// with the reader's own layouts: for tests, the example and the benchmark.
// Damaged bases are made by changing the bytes afterwards (Put16, Put32).
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fbpage::testing {

struct SmbField {
  std::uint16_t type;
  std::string data;
};

struct SmbTestFile {
  std::string name = {};                    // the SUBJECT field
  std::optional<std::string> summary = {};  // the SMB_SUMMARY field; none: no field
  std::uint64_t size = 0;                   // 48 bits go into the index
  std::optional<std::string> text = {};     // the extended text; none: no data field
  std::vector<SmbField> moreFields = {};    // after the two above, in this order
  std::optional<std::string> indexName = {};  // else made from the name as the BBS does
  bool deleted = false;  // the header stays in .shd, marked deleted; no index record
  std::uint32_t uploadTime = 0;  // the header's import time and the index's time
  std::uint32_t downloads = 0;
  bool anonymous = false;  // the anonymous attribute, in the header and the index
};

struct SmbBaseBytes {
  std::string shd;
  std::string sid;
  std::string sdt;
};

// The BBS's index form of a name: whole up to 64 bytes, else cut before the
// extension so that both fit in 64.
std::string SmbIndexName(std::string_view name);

// Headers at 256-byte blocks after the 32-byte base header, texts at
// 256-byte blocks of .sdt, index records in the order of `files`.
SmbBaseBytes BuildSmbBase(const std::vector<SmbTestFile>& files);

// File i's header is at kSmbFirstHeader + i * kSmbBlock when every header
// fits one block.
constexpr std::size_t kSmbFirstHeader = 32;
constexpr std::size_t kSmbBlock = 256;

// How far a base being written has got.
struct SmbBaseState {
  std::uint32_t number = 0;  // files so far
  std::uint32_t live = 0;    // of them not deleted
  std::uint64_t shdSize = kSmbFirstHeader, sdtSize = 0;
};

// Writes DIR/CODE.shd, .sid and .sdt file by file, the bytes BuildSmbBase
// gives for the same files, so that a large base is never whole in memory.
// The base header is written at Finish; a write that fails aborts.
class SmbBaseWriter {
 public:
  SmbBaseWriter(const std::string& directory, const std::string& areaCode);
  void Add(const SmbTestFile& file);
  void Finish();

 private:
  std::string base_;
  std::ofstream shd_, sid_, sdt_;
  SmbBaseState state_;
  SmbBaseBytes pending_;  // one file's bytes, reused
};

// Writes DIR/CODE.shd, .sid and .sdt.
void WriteSmbBase(const std::string& directory, const std::string& areaCode, const SmbBaseBytes& bytes);

// The lock the BBS holds on a base's first 32 bytes while it changes the
// base, held from construction (when `held`) to Release or destruction.
class SmbWriteLock {
 public:
  explicit SmbWriteLock(const std::string& shdPath);
  ~SmbWriteLock() { Release(); }
  SmbWriteLock(const SmbWriteLock&) = delete;
  SmbWriteLock& operator=(const SmbWriteLock&) = delete;
  bool held() const { return held_; }
  void Release();

 private:
  int fd_ = -1;
  bool held_ = false;
};

// Little-endian integers into existing bytes.
void Put16(std::string& bytes, std::size_t at, std::uint16_t value);
void Put32(std::string& bytes, std::size_t at, std::uint32_t value);

}  // namespace fbpage::testing
