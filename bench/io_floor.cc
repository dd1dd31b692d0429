// The I/O floor of a run: only the system calls a run cannot do without,
// for the same file base and the same amount of output, with no decoding
// or formatting. The benchmark times it beside fbpage.
//
//   io_floor [--in-place] CONFIG INDEX_PAGE INDEX_BYTES [FORMAT BASE PAGE PAGE_BYTES]...
//
// It reads CONFIG whole; writes INDEX_BYTES bytes to INDEX_PAGE; and for each
// legacy area reads BASE.ixb in blocks of whole records, reads the 118-byte
// data record each index record points to, opens, positions, reads and
// closes BASE.exb for every record marked as described, and writes
// PAGE_BYTES bytes to PAGE, spread over the area's records as a streamed run
// writes it. A current area: BASE.shd and BASE.sid opened, the first 32
// bytes of .shd locked, both measured, the base header read, .sid read in
// windows of 512 records (the ordering pass); then per record one read of
// it, two of its header (the fixed part, then the rest) and, for a file
// with a text, one of the text from BASE.sdt, opened and measured at the
// first. Records are taken in .sid order, not the page's: sorting is
// fbpage's work, and so are the rereads of the ordering pass for names that
// agree in their first four bytes (some 8,000 of CURLARGE's 358,000 reads). A
// page is published as fbpage publishes it (see floor.h). With --in-place a
// page is instead truncated and rewritten where it stands, which costs less
// where the file system flushes a file renamed over another (ext4 does).
// These are today's calls of fbpage; bulk_floor is the floor of the work.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "floor.h"

namespace {

using floor_io::Close;
using floor_io::Fail;
using floor_io::Open;

// The same buffer sizes as fbpage uses, so both make the same number of calls.
constexpr std::size_t kIndexRecord = 22;
constexpr std::size_t kIndexBuffer = 2048 * kIndexRecord;
constexpr std::size_t kDataRecord = 118;
constexpr std::size_t kMarkerOffset = 113;
constexpr std::size_t kBlock = 512;
constexpr std::size_t kWriteBuffer = 32 * 1024;

char indexBuffer[kIndexBuffer];
char writeBuffer[kWriteBuffer];

bool inPlace = false;

// A page being written: its bytes go out in chunks of the write buffer's
// size as they fall due, then it is closed and published.
struct Page {
  std::string name;
  std::string written;
  int fd = -1;
  unsigned long long bytes = 0;  // in all
  unsigned long long done = 0;   // written so far
};

Page CreatePage(const floor_io::PageJob& job) {
  Page page{job.page, inPlace ? job.page : job.page + ".new", -1, job.bytes, 0};
  page.fd = floor_io::Create(page.written);
  return page;
}

// Writes whole chunks until `due` bytes are out (all of them at the end).
void WriteDue(Page& page, unsigned long long due, bool atEnd) {
  while (page.done < due && (atEnd || due - page.done >= kWriteBuffer)) {
    const unsigned long long left = due - page.done;
    const std::size_t chunk = left < kWriteBuffer ? static_cast<std::size_t>(left) : kWriteBuffer;
    floor_io::Write(page.fd, page.written, writeBuffer, chunk);
    page.done += chunk;
  }
}

void PublishPage(Page& page) {
  WriteDue(page, page.bytes, true);
  Close(page.fd, page.written);
  if (!inPlace) floor_io::Rename(page.written, page.name);
}

void ReadConfig(const std::string& name) {
  const int fd = Open(name);
  char buffer[512];
  floor_io::ReadToEnd(fd, name, buffer, sizeof buffer);
  Close(fd, name);
}

void ReadExtendedBlock(const std::string& name, unsigned long record) {
  const int fd = Open(name);
  (void)::lseek(fd, static_cast<off_t>(record) * static_cast<off_t>(kBlock), SEEK_SET);
  char block[kBlock];
  if (::read(fd, block, sizeof block) < 0) Fail("cannot read", name);
  Close(fd, name);
}

// Reads the area's records and writes its page as it goes, as a streamed
// run must: a page's bytes fall due evenly over the area's records.
void ReadArea(const std::string& base, Page& page) {
  const std::string ixbName = base + ".ixb";
  const std::string datName = base + ".dat";
  const std::string exbName = base + ".exb";
  const int ixb = Open(ixbName);
  struct stat info;
  if (::fstat(ixb, &info) != 0) Fail("cannot measure", ixbName);
  const unsigned long long records = static_cast<unsigned long long>(info.st_size) / kIndexRecord;
  unsigned long long read = 0;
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
      ++read;
      WriteDue(page, page.bytes * read / records, false);
    }
  }
  if (got < 0) Fail("cannot read", ixbName);
  Close(dat, datName);
  Close(ixb, ixbName);
}

// A current area's layouts, as far as the floor needs them.
constexpr std::size_t kBaseHeader = 32;
constexpr std::size_t kSidRecord = 128;
constexpr std::size_t kSidHeaderOffset = 8;
constexpr std::uint32_t kSidWindow = 512;
constexpr std::size_t kFixedPart = 70;
constexpr std::size_t kLengthOffset = 0x08;
constexpr std::size_t kDataOffsetOffset = 0x40;
constexpr std::size_t kDataFieldsOffset = 0x44;
constexpr std::size_t kFieldOffsetOffset = kFixedPart + 2;
constexpr std::size_t kFieldLengthOffset = kFixedPart + 6;
constexpr std::size_t kHeaderMax = 0xFFFF;
constexpr std::size_t kTextMax = 2 + 64 * 1024;

char sidWindow[kSidWindow * kSidRecord];
char header[kHeaderMax];
char text[kTextMax];

unsigned long Little(const char* bytes, std::size_t width) {
  unsigned long value = 0;
  for (std::size_t i = width; i > 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[i - 1]);
  return value;
}

void ReadAt(int fd, const std::string& name, char* buffer, std::size_t count, unsigned long long at) {
  if (::pread(fd, buffer, count, static_cast<off_t>(at)) != static_cast<ssize_t>(count)) Fail("cannot read", name);
}

unsigned long long SizeOf(int fd, const std::string& name) {
  struct stat info;
  if (::fstat(fd, &info) != 0) Fail("cannot measure", name);
  return static_cast<unsigned long long>(info.st_size);
}

void ReadCurrentArea(const std::string& base, Page& page) {
  const std::string shdName = base + ".shd";
  const std::string sidName = base + ".sid";
  const std::string sdtName = base + ".sdt";
  const int shd = Open(shdName);
  const int sid = Open(sidName);
  struct flock lock = {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_len = kBaseHeader;
  if (::fcntl(shd, F_OFD_SETLK, &lock) != 0) Fail("cannot lock", shdName);
  SizeOf(shd, shdName);
  const unsigned long long records = SizeOf(sid, sidName) / kSidRecord;
  ReadAt(shd, shdName, header, kBaseHeader, 0);
  for (unsigned long long first = 0; first < records; first += kSidWindow) {
    const unsigned long long count = records - first < kSidWindow ? records - first : kSidWindow;
    ReadAt(sid, sidName, sidWindow, count * kSidRecord, first * kSidRecord);
  }
  int sdt = -1;
  for (unsigned long long record = 0; record < records; ++record) {
    char index[kSidRecord];
    ReadAt(sid, sidName, index, sizeof index, record * kSidRecord);
    const unsigned long at = Little(index + kSidHeaderOffset, 4);
    ReadAt(shd, shdName, header, kFixedPart, at);
    const unsigned long length = Little(header + kLengthOffset, 2);
    if (length > kFixedPart) ReadAt(shd, shdName, header + kFixedPart, length - kFixedPart, at + kFixedPart);
    if (Little(header + kDataFieldsOffset, 2) > 0) {
      if (sdt < 0) {
        sdt = Open(sdtName);
        SizeOf(sdt, sdtName);
      }
      const unsigned long field = Little(header + kFieldLengthOffset, 4);
      ReadAt(sdt, sdtName, text, field < kTextMax ? field : kTextMax,
             Little(header + kDataOffsetOffset, 4) + Little(header + kFieldOffsetOffset, 4));
    }
    WriteDue(page, page.bytes * (record + 1) / records, false);
  }
  if (sdt >= 0) Close(sdt, sdtName);
  Close(sid, sidName);
  Close(shd, shdName);
}

}  // namespace

int main(int argc, char** argv) {
  floor_io::program = "io_floor";
  int first = 1;
  if (argc > 1 && std::string(argv[1]) == "--in-place") {
    inPlace = true;
    first = 2;
  }
  floor_io::Job job;
  if (!floor_io::ParseJob(argc, argv, first, job)) {
    std::fprintf(stderr, "usage: io_floor [--in-place] CONFIG INDEX_PAGE INDEX_BYTES [FORMAT BASE PAGE PAGE_BYTES]...\n");
    return 2;
  }
  // Real bytes in a buffer of its own, as a page is written: an untouched
  // buffer would be read from the kernel's one shared page of zeros.
  std::memset(writeBuffer, 'x', sizeof writeBuffer);
  ReadConfig(job.config);
  Page index = CreatePage(job.index);
  for (const floor_io::PageJob& area : job.areas) {
    Page page = CreatePage(area);
    if (area.current) {
      ReadCurrentArea(area.base, page);
    } else {
      ReadArea(area.base, page);
    }
    PublishPage(page);
  }
  PublishPage(index);
  return 0;
}
