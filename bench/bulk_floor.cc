// The bulk floor of a run: the least a run can do and still have read
// every input byte and written every page byte. The benchmark's target for
// fbpage is a multiple of it.
//
//   bulk_floor CONFIG INDEX_PAGE INDEX_BYTES [FORMAT BASE PAGE PAGE_BYTES]...
//
// Each input file is opened once and read whole, front to back, in reads
// of kBuffer bytes: CONFIG, then for each legacy area BASE.ixb, BASE.dat
// and BASE.exb, for each current one BASE.shd, BASE.sid and BASE.sdt (an
// area without an .exb or .sdt has no described file and skips it).
// Each page gets its PAGE_BYTES bytes in writes of kBuffer bytes and is
// published as fbpage publishes it (see floor.h); the index page, created
// first, is published last, as fbpage does. No decoding, no formatting and
// no order: what a file base's order costs a reader is fbpage's own.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "floor.h"

namespace {

using floor_io::Close;

constexpr std::size_t kBuffer = 256 * 1024;

char buffer[kBuffer];

void ReadWhole(const std::string& name, bool mayBeMissing) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && mayBeMissing && errno == ENOENT) return;
  if (fd < 0) floor_io::Fail("cannot open", name);
  floor_io::ReadToEnd(fd, name, buffer, sizeof buffer);
  Close(fd, name);
}

struct Page {
  std::string name;
  std::string written;
  int fd;
};

Page CreatePage(const std::string& name) { return Page{name, name + ".new", floor_io::Create(name + ".new")}; }

void PublishPage(const Page& page, unsigned long long bytes) {
  for (unsigned long long done = 0; done < bytes;) {
    const std::size_t chunk = bytes - done < kBuffer ? static_cast<std::size_t>(bytes - done) : kBuffer;
    floor_io::Write(page.fd, page.written, buffer, chunk);
    done += chunk;
  }
  Close(page.fd, page.written);
  floor_io::Rename(page.written, page.name);
}

}  // namespace

int main(int argc, char** argv) {
  floor_io::program = "bulk_floor";
  floor_io::Job job;
  if (!floor_io::ParseJob(argc, argv, 1, job)) {
    std::fprintf(stderr, "usage: bulk_floor CONFIG INDEX_PAGE INDEX_BYTES [FORMAT BASE PAGE PAGE_BYTES]...\n");
    return 2;
  }
  // Real bytes from the start: an untouched buffer would be written from the
  // kernel's one shared page of zeros.
  std::memset(buffer, 'x', sizeof buffer);
  ReadWhole(job.config, false);
  const Page index = CreatePage(job.index.page);
  for (const floor_io::PageJob& area : job.areas) {
    const Page page = CreatePage(area.page);
    if (area.current) {
      ReadWhole(area.base + ".shd", false);
      ReadWhole(area.base + ".sid", false);
      ReadWhole(area.base + ".sdt", true);
    } else {
      ReadWhole(area.base + ".ixb", false);
      ReadWhole(area.base + ".dat", false);
      ReadWhole(area.base + ".exb", true);
    }
    PublishPage(page, area.bytes);
  }
  PublishPage(index, job.index.bytes);
  return 0;
}
