// What both floors share: checked system calls that end the floor with
// status 1 on any failure, and their common command line,
//   FLOOR [OPTION] CONFIG INDEX_PAGE INDEX_BYTES [FORMAT BASE PAGE PAGE_BYTES]...
// FORMAT is "legacy" (BASE.ixb, .dat, .exb) or "current" (BASE.shd, .sid,
// .sdt), told by the benchmark, which knows the areas it wrote.
// A page is published as fbpage publishes it: written to PAGE.new, then
// renamed over PAGE.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace floor_io {

inline const char* program = "floor";

[[noreturn]] inline void Fail(const char* what, const std::string& name) {
  std::fprintf(stderr, "%s: %s %s\n", program, what, name.c_str());
  std::exit(1);
}

inline int Open(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("cannot open", name);
  return fd;
}

inline int Create(const std::string& name) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) Fail("cannot create", name);
  return fd;
}

inline void Close(int fd, const std::string& name) {
  if (::close(fd) != 0) Fail("cannot close", name);
}

// Reads from `fd` to its end, `size` bytes a call.
inline void ReadToEnd(int fd, const std::string& name, char* buffer, std::size_t size) {
  ssize_t got;
  while ((got = ::read(fd, buffer, size)) > 0) {
  }
  if (got < 0) Fail("cannot read", name);
}

inline void Write(int fd, const std::string& name, const char* bytes, std::size_t count) {
  if (::write(fd, bytes, count) != static_cast<ssize_t>(count)) Fail("cannot write", name);
}

inline void Rename(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) Fail("cannot rename", from);
}

struct PageJob {
  bool current = false;  // the area's format: current, else legacy
  std::string base;      // the area's file base without extension; empty for the index page
  std::string page;
  unsigned long long bytes;
};

struct Job {
  std::string config;
  PageJob index;
  std::vector<PageJob> areas;
};

// Reads the command line from argv[first] on; returns false when it does not fit.
inline bool ParseJob(int argc, char** argv, int first, Job& job) {
  if (argc - first < 3 || (argc - first - 3) % 4 != 0) return false;
  job.config = argv[first];
  job.index = {false, "", argv[first + 1], std::strtoull(argv[first + 2], nullptr, 10)};
  for (int i = first + 3; i < argc; i += 4) {
    const std::string format = argv[i];
    if (format != "legacy" && format != "current") return false;
    job.areas.push_back({format == "current", argv[i + 1], argv[i + 2], std::strtoull(argv[i + 3], nullptr, 10)});
  }
  return true;
}

}  // namespace floor_io
