// How long a run holds the shared lock on a current-format area's .shd (its
// first 32 bytes, which the BBS's writers lock to change the base): the time
// a writer that comes during the run waits, at most 10 s before it gives up.
// Per area size, on one processor, the run's lock watched from another one.
//
//   lock_hold FBPAGE WORK_DIR [FILES...]
//
// FBPAGE is the program to time, copied beside each configuration; WORK_DIR (an absolute path, for instance
// under /tmp: the 1,000,000-file base takes about 330 MB) gets one base and
// one run directory per size, kept for the next time. FILES default to
// 10,000, 100,000, 262,144 and 1,000,000. Prints the median of three runs
// for each size; exit status 1 when the largest area's lock is held 2 s or
// more, 2 when a run fails.
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "smb_writer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kTargetMs = 2000;
constexpr int kRuns = 3;

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "lock_hold: %s\n", message.c_str());
  std::exit(2);
}

// The area's files: names in another order than the upload's, a summary
// each, every other one with a two-line text.
void WriteBase(const std::string& directory, std::size_t files) {
  fs::create_directories(directory);
  fbpage::testing::SmbBaseWriter writer(directory, "AREA");
  for (std::size_t i = 0; i < files; ++i) {
    fbpage::testing::SmbTestFile file;
    char name[32];
    std::snprintf(name, sizeof name, "F%07zu.ZIP", i * 7919 % files);
    file.name = name;
    file.summary = "An upload of the benchmark, number " + std::to_string(i);
    file.size = 1000 + i;
    if (i % 2 == 0) file.text = "First line of its text\r\nand a second line\r\n";
    writer.Add(file);
  }
  writer.Finish();
}

struct Run {
  double heldMs = 0;  // from the first sight of the lock to the last
  double runMs = 0;
};

std::vector<int> Processors() {
  cpu_set_t all;
  CPU_ZERO(&all);
  if (::sched_getaffinity(0, sizeof all, &all) != 0) Fail("cannot read the processors");
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &all)) cpus.push_back(cpu);
  }
  if (cpus.size() < 2) Fail("needs two processors: one for the run, one to watch its lock");
  return cpus;
}

void PinTo(int cpu) {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  if (::sched_setaffinity(0, sizeof one, &one) != 0) Fail("cannot pin to processor " + std::to_string(cpu));
}

// True when some process holds a lock on the base header that a writer's
// exclusive lock would wait for.
bool Held(int shd) {
  struct flock probe = {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 0;
  probe.l_len = 32;
  if (::fcntl(shd, F_OFD_GETLK, &probe) != 0) Fail("cannot test the lock");
  return probe.l_type != F_UNLCK;
}

Run TimeOne(const std::string& runDir, const std::string& shdPath, int runCpu) {
  fs::remove(runDir + "/www/area.htm");
  const int shd = ::open(shdPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (shd < 0) Fail("cannot open " + shdPath);
  const Clock::time_point start = Clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) Fail("cannot fork");
  if (pid == 0) {
    PinTo(runCpu);
    // The copy beside its configuration, which it reads without an option;
    // its console lines go nowhere.
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || ::dup2(null, STDOUT_FILENO) < 0 || ::setsid() < 0) ::_exit(127);
    const std::string copy = runDir + "/fbpage";
    ::execl(copy.c_str(), copy.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  Clock::time_point first{}, last{};
  bool seen = false;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (Held(shd)) {
      last = Clock::now();
      if (!seen) first = last;
      seen = true;
    }
  }
  const Clock::time_point end = Clock::now();
  ::close(shd);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail("a run of " + runDir + " failed");
  const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  return {seen ? ms(last - first) : 0, ms(end - start)};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argv[2][0] != '/') {
    std::fprintf(stderr, "usage: lock_hold FBPAGE WORK_DIR [FILES...]  (WORK_DIR an absolute path)\n");
    return 2;
  }
  const std::string program = fs::absolute(argv[1]).string();
  const std::string work = argv[2];
  std::vector<std::size_t> sizes;
  for (int i = 3; i < argc; ++i) sizes.push_back(std::strtoull(argv[i], nullptr, 10));
  if (sizes.empty()) sizes = {10000, 100000, 262144, 1000000};
  const std::vector<int> cpus = Processors();
  PinTo(cpus[1]);

  std::printf("%10s %16s %12s %14s\n", "files", "lock held (ms)", "run (ms)", "held per file");
  double largestHeld = 0;
  std::size_t largest = 0;
  for (const std::size_t files : sizes) {
    if (files == 0) Fail("an area size must be a positive number");
    const std::string base = work + "/base-" + std::to_string(files);
    const std::string runDir = work + "/run-" + std::to_string(files);
    if (!fs::exists(base + "/AREA.shd")) WriteBase(base, files);
    fs::create_directories(runDir + "/www");
    fs::copy_file(program, runDir + "/fbpage", fs::copy_options::overwrite_existing);
    std::FILE* config = std::fopen((runDir + "/fbpage.cfg").c_str(), "wb");
    if (config == nullptr) Fail("cannot write " + runDir + "/fbpage.cfg");
    std::fprintf(config, "%s/\r\n%s/www/\r\nindex.htm\r\nAREA area.htm /dl/ Area\r\n", base.c_str(), runDir.c_str());
    if (std::fclose(config) != 0) Fail("cannot write " + runDir + "/fbpage.cfg");
    (void)TimeOne(runDir, base + "/AREA.shd", cpus[0]);  // the base into the page cache
    std::vector<double> held, run;
    for (int i = 0; i < kRuns; ++i) {
      const Run one = TimeOne(runDir, base + "/AREA.shd", cpus[0]);
      held.push_back(one.heldMs);
      run.push_back(one.runMs);
    }
    const double heldMs = Median(held);
    std::printf("%10zu %16.1f %12.1f %11.2f us\n", files, heldMs, Median(run), heldMs * 1000 / static_cast<double>(files));
    if (files >= largest) {
      largest = files;
      largestHeld = heldMs;
    }
  }
  std::printf("%zu files: lock held %.0f ms, target under %.0f ms: %s\n", largest, largestHeld, kTargetMs,
              largestHeld < kTargetMs ? "met" : "MISSED");
  return largestHeld < kTargetMs ? 0 : 1;
}
