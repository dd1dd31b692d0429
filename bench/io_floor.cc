// The I/O floor of a run: only the system calls a run cannot do without,
// for the same file base and the same amount of output, with no decoding
// or formatting. The benchmark times it beside fbpage.
//
//   io_floor [--in-place] CONFIG INDEX_PAGE INDEX_BYTES [BASE PAGE PAGE_BYTES]...
//
// It reads CONFIG whole; writes INDEX_BYTES bytes to INDEX_PAGE; and for each
// area reads BASE.ixb in blocks of whole records, reads the 118-byte data
// record each index record points to, opens, positions, reads and closes
// BASE.exb for every record marked as described, and writes PAGE_BYTES bytes
// to PAGE. A page is published as fbpage publishes it: written to a new file
// beside it that is then renamed over it. With --in-place a page is instead
// truncated and rewritten where it stands, which costs less where the file
// system flushes a file renamed over another (ext4 does). Every call is
// checked; any failure ends it with status 1.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The same buffer sizes as fbpage uses, so both make the same number of calls.
constexpr std::size_t kIndexRecord = 22;
constexpr std::size_t kIndexBuffer = 2048 * kIndexRecord;
constexpr std::size_t kDataRecord = 118;
constexpr std::size_t kMarkerOffset = 113;
constexpr std::size_t kBlock = 512;
constexpr std::size_t kWriteBuffer = 32 * 1024;

char indexBuffer[kIndexBuffer];
char writeBuffer[kWriteBuffer];

[[noreturn]] void Fail(const char* what, const std::string& name) {
  std::fprintf(stderr, "io_floor: %s %s\n", what, name.c_str());
  std::exit(1);
}

int Open(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("cannot open", name);
  return fd;
}

void Close(int fd, const std::string& name) {
  if (::close(fd) != 0) Fail("cannot close", name);
}

bool inPlace = false;

void WriteFile(const std::string& name, unsigned long long bytes) {
  const std::string written = inPlace ? name : name + ".new";
  const int fd = ::open(written.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) Fail("cannot create", written);
  while (bytes > 0) {
    const std::size_t chunk = bytes < kWriteBuffer ? static_cast<std::size_t>(bytes) : kWriteBuffer;
    if (::write(fd, writeBuffer, chunk) != static_cast<ssize_t>(chunk)) Fail("cannot write", written);
    bytes -= chunk;
  }
  Close(fd, written);
  if (!inPlace && ::rename(written.c_str(), name.c_str()) != 0) Fail("cannot rename", written);
}

void ReadConfig(const std::string& name) {
  const int fd = Open(name);
  char buffer[512];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
  }
  if (n < 0) Fail("cannot read", name);
  Close(fd, name);
}

void ReadExtendedBlock(const std::string& name, unsigned long record) {
  const int fd = Open(name);
  (void)::lseek(fd, static_cast<off_t>(record) * static_cast<off_t>(kBlock), SEEK_SET);
  char block[kBlock];
  if (::read(fd, block, sizeof block) < 0) Fail("cannot read", name);
  Close(fd, name);
}

void ReadArea(const std::string& base) {
  const std::string ixbName = base + ".ixb";
  const std::string datName = base + ".dat";
  const std::string exbName = base + ".exb";
  const int ixb = Open(ixbName);
  struct stat info;
  if (::fstat(ixb, &info) != 0) Fail("cannot measure", ixbName);
  const int dat = Open(datName);
  ssize_t got;
  while ((got = ::read(ixb, indexBuffer, sizeof indexBuffer)) > 0) {
    for (ssize_t at = 0; at + static_cast<ssize_t>(kIndexRecord) <= got; at += kIndexRecord) {
      const auto* offset = reinterpret_cast<const unsigned char*>(indexBuffer + at + 11);
      const unsigned long dataOffset = offset[0] | offset[1] << 8 | static_cast<unsigned long>(offset[2]) << 16;
      char record[kDataRecord];
      if (::pread(dat, record, sizeof record, static_cast<off_t>(dataOffset)) != static_cast<ssize_t>(kDataRecord)) {
        Fail("cannot read", datName);
      }
      if (record[kMarkerOffset] == '!') ReadExtendedBlock(exbName, dataOffset / kDataRecord);
    }
  }
  if (got < 0) Fail("cannot read", ixbName);
  Close(dat, datName);
  Close(ixb, ixbName);
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  if (argc > 1 && std::string(argv[1]) == "--in-place") {
    inPlace = true;
    first = 2;
  }
  if (argc - first < 3 || (argc - first - 3) % 3 != 0) {
    std::fprintf(stderr, "usage: io_floor [--in-place] CONFIG INDEX_PAGE INDEX_BYTES [BASE PAGE PAGE_BYTES]...\n");
    return 2;
  }
  ReadConfig(argv[first]);
  for (int i = first + 3; i < argc; i += 3) {
    ReadArea(argv[i]);
    WriteFile(argv[i + 1], std::strtoull(argv[i + 2], nullptr, 10));
  }
  WriteFile(argv[first + 1], std::strtoull(argv[first + 2], nullptr, 10));
  return 0;
}
