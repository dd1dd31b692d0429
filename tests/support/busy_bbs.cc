#include "busy_bbs.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>
#include <thread>

#include "filebase/smb/smb_layout.h"
#include "filebase_writer.h"

namespace fbpage::testing {
namespace {

using smb::BaseLayout;
using smb::HeaderLayout;
using smb::IndexLayout;

constexpr std::size_t kIxbRecord = 22;
constexpr std::size_t kDatRecord = 118;
constexpr std::size_t kDataOffsetAt = 11;  // three little-endian bytes in an .ixb record
constexpr char kFreeSlot = '\x03';
// The BBS's library writes its index through a stdio buffer of this size.
constexpr std::size_t kStdioBuffer = 4096;

// A base that cannot be changed as asked makes no test.
[[noreturn]] void Die(const char* what, const std::string& path) {
  std::fprintf(stderr, "busy bbs: cannot %s %s: %s\n", what, path.c_str(), std::strerror(errno));
  std::abort();
}

int OpenOrDie(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) Die("open", path);
  return fd;
}

void WriteAtOrDie(int fd, const std::string& path, std::uint64_t at, std::string_view bytes) {
  if (::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)) != static_cast<ssize_t>(bytes.size())) {
    Die("write", path);
  }
}

std::string ReadAtOrDie(int fd, const std::string& path, std::uint64_t at, std::size_t count) {
  std::string bytes(count, '\0');
  if (::pread(fd, bytes.data(), count, static_cast<off_t>(at)) != static_cast<ssize_t>(count)) Die("read", path);
  return bytes;
}

void CloseOrDie(int fd, const std::string& path) {
  if (::close(fd) != 0) Die("close", path);
}

// The lock the BBS's writers take on the base header, waited for while a
// run holds its shared one.
void LockBaseHeader(int fd, const std::string& path, short type) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_len = BaseLayout::kSize;
  while (::fcntl(fd, F_OFD_SETLKW, &lock) != 0) {
    if (errno != EINTR) Die("lock", path);
  }
}

std::uint32_t Field32(int fd, const std::string& path, std::uint64_t at) {
  return smb::Read32(ReadAtOrDie(fd, path, at, 4).data());
}

void PutField32(int fd, const std::string& path, std::uint64_t at, std::uint32_t value) {
  char bytes[4];
  smb::Write32(bytes, value);
  WriteAtOrDie(fd, path, at, std::string_view(bytes, 4));
}

void PutAttr(int fd, const std::string& path, std::uint64_t headerAt, bool deleted) {
  std::string attr = ReadAtOrDie(fd, path, headerAt + HeaderLayout::kAttrOffset, HeaderLayout::kAttrWidth);
  std::uint16_t value = smb::Read16(attr.data());
  value = deleted ? static_cast<std::uint16_t>(value | smb::kDeletedAttr)
                  : static_cast<std::uint16_t>(value & ~smb::kDeletedAttr);
  attr[0] = static_cast<char>(value & 0xFF);
  attr[1] = static_cast<char>(value >> 8);
  WriteAtOrDie(fd, path, headerAt + HeaderLayout::kAttrOffset, attr);
}

// Writes `bytes` from the start of the open file in pieces of `piece` bytes,
// one write each, as a writer that goes through a buffer does.
void WriteInPieces(int fd, const std::string& path, std::string_view bytes, std::size_t piece) {
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    WriteAtOrDie(fd, path, at, bytes.substr(at, piece));
  }
}

}  // namespace

SmbFileToggle::SmbFileToggle(const std::string& basePath, std::size_t record)
    : shd_(basePath + ".shd"), sid_(basePath + ".sid"), at_(record) {
  record_ = ReadWholeFile(sid_).substr(record * IndexLayout::kSize, IndexLayout::kSize);
  if (record_.size() != IndexLayout::kSize) Die("find the record in", sid_);
  headerOffset_ = smb::Read32(record_.data() + IndexLayout::kHeaderOffsetOffset);
}

void SmbFileToggle::Remove() {
  const int shd = OpenOrDie(shd_, O_RDWR);
  LockBaseHeader(shd, shd_, F_WRLCK);
  PutAttr(shd, shd_, headerOffset_, true);
  // Freeing the file's blocks lets the lock go, before the index is done.
  LockBaseHeader(shd, shd_, F_UNLCK);

  const int sid = OpenOrDie(sid_, O_RDWR);
  std::string index = ReadWholeFile(sid_);
  index.erase(at_ * IndexLayout::kSize, IndexLayout::kSize);
  WriteInPieces(sid, sid_, index, kStdioBuffer);
  if (::ftruncate(sid, static_cast<off_t>(index.size())) != 0) Die("cut", sid_);
  CloseOrDie(sid, sid_);

  PutField32(shd, shd_, BaseLayout::kTotalFilesOffset, Field32(shd, shd_, BaseLayout::kTotalFilesOffset) - 1);
  CloseOrDie(shd, shd_);
  present_ = false;
}

void SmbFileToggle::Add() {
  const int shd = OpenOrDie(shd_, O_RDWR);
  LockBaseHeader(shd, shd_, F_WRLCK);
  // The file comes back under the next number, its record at the end.
  const std::uint32_t number = Field32(shd, shd_, BaseLayout::kLastFileOffset) + 1;
  PutField32(shd, shd_, headerOffset_ + HeaderLayout::kNumberOffset, number);
  PutAttr(shd, shd_, headerOffset_, false);
  smb::Write32(record_.data() + IndexLayout::kNumberOffset, number);
  const int sid = OpenOrDie(sid_, O_RDWR);
  const off_t end = ::lseek(sid, 0, SEEK_END);
  if (end < 0) Die("measure", sid_);
  WriteAtOrDie(sid, sid_, static_cast<std::uint64_t>(end), record_);
  CloseOrDie(sid, sid_);
  at_ = static_cast<std::size_t>(end) / IndexLayout::kSize;
  PutField32(shd, shd_, BaseLayout::kLastFileOffset, number);
  PutField32(shd, shd_, BaseLayout::kTotalFilesOffset, Field32(shd, shd_, BaseLayout::kTotalFilesOffset) + 1);
  LockBaseHeader(shd, shd_, F_UNLCK);
  CloseOrDie(shd, shd_);
  present_ = true;
}

LegacyFileToggle::LegacyFileToggle(const std::string& basePath, std::size_t record)
    : ixb_(basePath + ".ixb"), dat_(basePath + ".dat"), at_(record) {
  others_ = ReadWholeFile(ixb_);
  record_ = others_.substr(record * kIxbRecord, kIxbRecord);
  if (record_.size() != kIxbRecord) Die("find the record in", ixb_);
  others_.erase(record * kIxbRecord, kIxbRecord);
  dataOffset_ = static_cast<std::uint32_t>(smb::LittleEndian(record_.data() + kDataOffsetAt, 3));
  dataRecord_ = ReadWholeFile(dat_).substr(dataOffset_, kDatRecord);
  if (dataRecord_.size() != kDatRecord) Die("find the data record in", dat_);
}

void LegacyFileToggle::Remove() {
  const int ixb = OpenOrDie(ixb_, O_WRONLY | O_TRUNC);
  WriteInPieces(ixb, ixb_, others_, kIxbRecord);
  CloseOrDie(ixb, ixb_);
  const int dat = OpenOrDie(dat_, O_WRONLY);
  WriteAtOrDie(dat, dat_, dataOffset_, std::string_view(&kFreeSlot, 1));
  CloseOrDie(dat, dat_);
  present_ = false;
}

void LegacyFileToggle::Add() {
  const int dat = OpenOrDie(dat_, O_WRONLY);
  WriteAtOrDie(dat, dat_, dataOffset_, dataRecord_);
  CloseOrDie(dat, dat_);
  std::string index = others_;
  index.insert(at_ * kIxbRecord, record_);
  const int ixb = OpenOrDie(ixb_, O_WRONLY | O_TRUNC);
  WriteInPieces(ixb, ixb_, index, kIxbRecord);
  CloseOrDie(ixb, ixb_);
  present_ = true;
}

ChangeRacer::ChangeRacer(std::function<void()> change, std::chrono::microseconds spread) {
  int go[2], done[2];
  if (::pipe2(go, O_CLOEXEC) != 0 || ::pipe2(done, O_CLOEXEC) != 0) Die("make a pipe for", "the racer");
  child_ = ::fork();
  if (child_ < 0) Die("fork", "the racer");
  if (child_ == 0) {
    ::close(go[1]);
    ::close(done[0]);
    // A writer stalled in the middle of a change for longer than a whole run
    // leaves a torn base that no reader can tell from a whole one: where the
    // host allows, the child's changes are not held up by the other work of
    // a busy test machine.
    const sched_param priority{.sched_priority = 1};
    (void)::sched_setscheduler(0, SCHED_FIFO, &priority);
    // A fixed seed: the same spread of moments on every run of the test.
    std::minstd_rand random(28);
    std::uniform_int_distribution<long> wait(0, std::max<long>(0, static_cast<long>(spread.count()) - 1));
    char byte = 0;
    while (::read(go[0], &byte, 1) == 1) {
      std::this_thread::sleep_for(std::chrono::microseconds(wait(random)));
      change();
      if (::write(done[1], &byte, 1) != 1) ::_exit(1);
    }
    ::_exit(0);
  }
  ::close(go[0]);
  ::close(done[1]);
  go_ = go[1];
  done_ = done[0];
}

ChangeRacer::~ChangeRacer() {
  if (go_ >= 0) ::close(go_);
  if (done_ >= 0) ::close(done_);
  int status = 0;
  if (child_ > 0) ::waitpid(child_, &status, 0);
}

void ChangeRacer::Go() {
  const char byte = 1;
  if (::write(go_, &byte, 1) != 1) Die("let go", "the racer");
}

void ChangeRacer::AwaitDone() {
  char byte = 0;
  if (::read(done_, &byte, 1) != 1) Die("hear from", "the racer");
}

}  // namespace fbpage::testing
