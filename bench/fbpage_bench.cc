// Times whole runs of fbpage over the benchmark's file bases against the
// bulk floor (bulk_floor: every input byte read once, every page byte
// written once), both pinned to one processor, and measures fbpage's memory.
// Prints every figure beside its target.
//
//   fbpage_bench BIN_DIR WORK_DIR RUNS BASE_DIR REAL_DIR [MILLION_DIR]
//
// BIN_DIR holds fbpage and bulk_floor; BASE_DIR, REAL_DIR and MILLION_DIR
// the bases make_filebase wrote (the main one, the one shaped like a real
// BBS, the million-file area). WORK_DIR gets one run directory per setup:
// fbpage copied in beside its fbpage.cfg (it reads the one beside itself)
// and one page directory for fbpage and one for the floor. Every timed run
// but the re-runs starts with its pages removed, so it writes every page;
// each starts after a sync, so none pays for another's write-back. Exit
// status 0 when every target is met, 1 when one is missed, 2 when a run
// fails.
//
// Memory is measured in runs of its own: peak RSS as the kernel reports it
// (file pages a mapping touches included), and the peak of RssAnon, the
// run's own memory, sampled from /proc every 0.1 ms and once more as the run
// exits (held there by ptrace). This process stays small on purpose: a
// child's peak memory as the kernel reports it starts from what it
// inherited at fork.
#include <fcntl.h>
#include <sched.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "areas.h"

namespace {

namespace fs = std::filesystem;
using bench::Area;
using bench::Format;

constexpr double kRatioTarget = 6.0;
constexpr double kMillionTarget = 1.5;  // time per file against CURLARGE's
constexpr long kAreaAnonTargetKiB = 8 * 1024;
constexpr long kBaseAnonTargetKiB = 16 * 1024;
constexpr long kMillionAnonTargetKiB = 32 * 1024;
constexpr int kPeakRuns = 3;

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "fbpage_bench: %s\n", message.c_str());
  std::exit(2);
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
    Fail("cannot write " + path);
  }
}

// The last bytes of a file, where a page keeps its totals.
std::string TailOf(const std::string& path, std::size_t count) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  struct stat info;
  if (fd < 0 || ::fstat(fd, &info) != 0) Fail("cannot read " + path);
  const auto size = static_cast<std::size_t>(info.st_size);
  const std::size_t from = size > count ? size - count : 0;
  std::string tail(size - from, '\0');
  const ssize_t got = ::pread(fd, tail.data(), tail.size(), static_cast<off_t>(from));
  ::close(fd);
  if (got != static_cast<ssize_t>(tail.size())) Fail("cannot read " + path);
  return tail;
}

// One configuration: its own directory with fbpage, fbpage.cfg and pages.
struct Setup {
  std::string directory;
  std::string fileBase;
  std::vector<Area> areas;
  std::size_t files = 0;
  std::uint64_t indexBytes = 0;
  std::vector<std::uint64_t> pageBytes;  // an area's page, in the order of `areas`
  std::uint64_t allBytes = 0;            // everything fbpage writes, the index page included
};

std::string PageName(const Area& area) { return area.code + ".htm"; }

// Where fbpage and each floor put their pages.
constexpr const char* kFbpagePages = "www";
constexpr const char* kBulkPages = "bulk";

Setup MakeSetup(const std::string& work, const std::string& name, const std::vector<Area>& areas,
                const std::string& fileBase, const std::string& fbpage) {
  Setup setup;
  setup.directory = work + "/" + name;
  setup.fileBase = fileBase;
  setup.areas = areas;
  for (const char* pages : {kFbpagePages, kBulkPages}) fs::create_directories(setup.directory + "/" + pages);
  fs::copy_file(fbpage, setup.directory + "/fbpage", fs::copy_options::overwrite_existing);
  std::string config = fileBase + "\r\n" + setup.directory + "/" + kFbpagePages + "\r\nindex.htm\r\n";
  for (const Area& area : areas) {
    config += area.code + " " + PageName(area) + " /files/" + area.code + " Area " + area.code + "\r\n";
    setup.files += area.files;
  }
  WriteFile(setup.directory + "/fbpage.cfg", config);
  return setup;
}

struct Sample {
  double seconds = 0;
  double processorSeconds = 0;  // user and system
  long peakKiB = 0;
  long peakAnonKiB = 0;  // measured runs only
};

// The first processor this process may run on: every timed run is pinned to it.
int OneProcessor() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) Fail("cannot learn the usable processors");
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) return cpu;
  }
  Fail("no usable processor");
}

long RssAnonKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("RssAnon:")) return std::atol(line.c_str() + 8);
  }
  return 0;
}

double Seconds(const struct timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; }

// Runs `program` in `directory` on processor `cpu` with no terminal, its
// output dropped and its errors kept in stderr.txt; ends the benchmark when
// it does not succeed. With `measure`, its RssAnon is followed to its exit.
Sample Run(const std::string& program, const std::vector<std::string>& arguments, const std::string& directory,
           int cpu, bool measure) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const std::string errors = directory + "/stderr.txt";

  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();  // no controlling terminal: fbpage's console goes to standard output
    const int null = ::open("/dev/null", O_RDWR);
    const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (null < 0 || err < 0 || ::chdir(directory.c_str()) != 0) ::_exit(127);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(err, 2);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (::sched_setaffinity(0, sizeof one, &one) != 0) ::_exit(127);
    if (measure && ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(127);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  if (child < 0) Fail("cannot run " + program);
  Sample sample;
  int status = 0;
  struct rusage usage {};
  if (!measure) {
    if (::wait4(child, &status, 0, &usage) != child) Fail("cannot wait for " + program);
  } else {
    // Stopped at its exec: from there on, held once more as it exits.
    if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) Fail("cannot follow " + program);
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT));
    ::ptrace(PTRACE_CONT, child, nullptr, nullptr);
    for (;;) {
      sample.peakAnonKiB = std::max(sample.peakAnonKiB, RssAnonKiB(child));
      const pid_t got = ::wait4(child, &status, WNOHANG, &usage);
      if (got < 0) Fail("cannot wait for " + program);
      if (got == 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        continue;
      }
      if (WIFEXITED(status) || WIFSIGNALED(status)) break;
      int signal = 0;
      if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
        sample.peakAnonKiB = std::max(sample.peakAnonKiB, RssAnonKiB(child));
      } else if (WIFSTOPPED(status)) {
        signal = WSTOPSIG(status);
      }
      ::ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
    }
  }
  const auto stop = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    Fail(program + " failed with status " + std::to_string(status) + "; see " + errors);
  }
  sample.seconds = std::chrono::duration<double>(stop - start).count();
  sample.processorSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  sample.peakKiB = usage.ru_maxrss;
  return sample;
}

// A floor's command line: CONFIG INDEX_PAGE INDEX_BYTES, then FORMAT BASE
// PAGE PAGE_BYTES per area, its pages in `pages`.
std::vector<std::string> FloorArguments(const Setup& setup, const char* pages) {
  const std::string directory = setup.directory + "/" + pages + "/";
  std::vector<std::string> arguments{setup.directory + "/fbpage.cfg", directory + "index.htm",
                                     std::to_string(setup.indexBytes)};
  for (std::size_t i = 0; i < setup.areas.size(); ++i) {
    arguments.insert(arguments.end(), {setup.areas[i].format == Format::kCurrent ? "current" : "legacy",
                                       setup.fileBase + "/" + setup.areas[i].code,
                                       directory + PageName(setup.areas[i]), std::to_string(setup.pageBytes[i])});
  }
  return arguments;
}

// fbpage or a floor, and the directory of a setup its pages go to. A floor
// is told on its command line what to read and write; fbpage reads its
// fbpage.cfg.
struct Program {
  std::string path;
  const char* pages;
  bool floor;
};

// Removes the pages a run of `program` wrote, and whatever else stands in
// their directory.
void RemovePages(const Setup& setup, const Program& program) {
  for (const fs::directory_entry& entry : fs::directory_iterator(setup.directory + "/" + program.pages)) {
    fs::remove_all(entry.path());
  }
}

// One timed run; with `fresh`, its pages are removed first, so that it
// writes every page. Nothing before the start of the clock is timed.
Sample Time(const Setup& setup, const Program& program, bool fresh, bool measure = false) {
  static const int cpu = OneProcessor();
  if (fresh) RemovePages(setup, program);
  ::sync();
  if (!program.floor) return Run(program.path, {}, setup.directory, cpu, measure);
  return Run(program.path, FloorArguments(setup, program.pages), setup.directory, cpu, measure);
}

// After a first run of fbpage: checks that each page ends with the totals of
// all its files, and learns how many bytes each floor is to write.
void LearnOutput(Setup& setup) {
  const std::string www = setup.directory + "/" + kFbpagePages + "/";
  setup.indexBytes = fs::file_size(www + "index.htm");
  setup.allBytes = setup.indexBytes;
  setup.pageBytes.clear();
  for (const Area& area : setup.areas) {
    const std::string page = www + PageName(area);
    const std::string totals = "total files: <b>" + std::to_string(area.files) + "</b>";
    if (TailOf(page, 200).find(totals) == std::string::npos) Fail(page + " lacks \"" + totals + "\"");
    setup.pageBytes.push_back(fs::file_size(page));
    setup.allBytes += setup.pageBytes.back();
  }
}

// After a floor's run: each page it wrote holds as many bytes as fbpage's.
void CheckFloorPages(const Setup& setup, const Program& floor) {
  const std::string pages = setup.directory + "/" + floor.pages + "/";
  const auto check = [&](const std::string& name, std::uint64_t bytes) {
    if (fs::file_size(pages + name) != bytes) Fail(pages + name + " differs in size from fbpage's page");
  };
  check("index.htm", setup.indexBytes);
  for (std::size_t i = 0; i < setup.areas.size(); ++i) check(PageName(setup.areas[i]), setup.pageBytes[i]);
}

struct Spread {
  double median, min, max;
};

Spread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {median, values.front(), values.back()};
}

// The timed runs of one program over one setup.
struct Series {
  std::vector<double> seconds;
  std::vector<double> processorSeconds;
  void Add(const Sample& sample) {
    seconds.push_back(sample.seconds);
    processorSeconds.push_back(sample.processorSeconds);
  }
};

std::vector<double> Ratios(const Series& ours, const Series& floor) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < ours.seconds.size(); ++i) ratios.push_back(ours.seconds[i] / floor.seconds[i]);
  return ratios;
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

constexpr const char* kColumns = "%-40s %10s %10s %10s   %s\n";

void PrintSeconds(const char* label, const Series& series) {
  const Spread spread = SpreadOf(series.seconds);
  std::printf("%-40s %10.3f %10.3f %10.3f\n", label, spread.median, spread.min, spread.max);
}

void PrintRate(const char* label, const Series& series, std::size_t files) {
  const Spread spread = SpreadOf(series.seconds);
  const double n = static_cast<double>(files);
  std::printf("%-40s %10.0f %10.0f %10.0f\n", label, n / spread.median, n / spread.max, n / spread.min);
}

// Prints the ratio row; returns whether its median meets the target (a
// reference row always does).
bool PrintRatio(const char* label, const Series& ours, const Series& floor, bool target) {
  const Spread spread = SpreadOf(Ratios(ours, floor));
  const bool met = spread.median <= kRatioTarget;  // the median of the pairs' ratios
  std::printf("%-40s %10.2f %10.2f %10.2f   ", label, spread.median, spread.min, spread.max);
  if (target) {
    std::printf("at most %.1f: %s\n", kRatioTarget, Verdict(met));
  } else {
    std::printf("(reference)\n");
  }
  return met || !target;
}

void PrintProcessor(const char* label, const Series& series) {
  const Spread spread = SpreadOf(series.processorSeconds);
  std::printf("%-40s %10.3f %10.3f %10.3f\n", label, spread.median, spread.min, spread.max);
}

// Many small areas whose file base files are named in lower case while the
// configuration names them in upper case, as a BBS copied from MS-DOS often
// has them; with `lowerCase` false the names match exactly. Every area has
// an empty index, so the run's time is the lookup's and the pages'.
constexpr int kLookupAreas = 5000;

Setup MakeLookupSetup(const std::string& work, const std::string& name, bool lowerCase, const std::string& fbpage) {
  Setup setup;
  setup.directory = work + "/" + name;
  setup.fileBase = setup.directory + "/base";
  fs::remove_all(setup.directory);
  for (const char* directory : {"base", kFbpagePages}) fs::create_directories(setup.directory + "/" + directory);
  fs::copy_file(fbpage, setup.directory + "/fbpage", fs::copy_options::overwrite_existing);
  std::string config = setup.fileBase + "\r\n" + setup.directory + "/" + kFbpagePages + "\r\nindex.htm\r\n";
  for (int i = 0; i < kLookupAreas; ++i) {
    const std::string code = "AREA" + std::to_string(i);
    std::string stored = code;
    if (lowerCase) std::transform(stored.begin(), stored.end(), stored.begin(), [](char c) { return c | 0x20; });
    for (const char* extension : {".ixb", ".dat", ".exb"}) WriteFile(setup.fileBase + "/" + stored + extension, "");
    config += code + " " + code + ".htm /files/ Area " + code + "\r\n";
  }
  WriteFile(setup.directory + "/fbpage.cfg", config);
  return setup;
}

// The peaks of kPeakRuns measured runs over `setup`, its pages removed before each.
Sample PeakOf(const Setup& setup, const Program& fbpage) {
  Sample peak;
  for (int i = 0; i < kPeakRuns; ++i) {
    const Sample sample = Time(setup, fbpage, true, true);
    peak.peakKiB = std::max(peak.peakKiB, sample.peakKiB);
    peak.peakAnonKiB = std::max(peak.peakAnonKiB, sample.peakAnonKiB);
  }
  return peak;
}

const Area& Named(const std::vector<Area>& areas, const std::string& code) {
  const auto found = std::find_if(areas.begin(), areas.end(), [&](const Area& area) { return area.code == code; });
  if (found == areas.end()) Fail("the file base has no area " + code);
  return *found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || argc > 7) {
    std::fprintf(stderr, "usage: fbpage_bench BIN_DIR WORK_DIR RUNS BASE_DIR REAL_DIR [MILLION_DIR]\n");
    return 2;
  }
  const std::string bin = fs::absolute(argv[1]).string();
  const std::string work = fs::absolute(argv[2]).string();
  const int runs = std::max(5, std::atoi(argv[3]));
  const std::string fileBase = fs::absolute(argv[4]).string();
  const std::string realBase = fs::absolute(argv[5]).string();
  const bool million = argc == 7;
  const std::string fbpagePath = bin + "/fbpage";

  const std::vector<Area> areas = bench::AllAreas();
  Setup all = MakeSetup(work, "all", areas, fileBase, fbpagePath);
  // The largest of each kind alone, against the floor over the same files.
  std::vector<Setup> alone;
  for (const char* code : {"LARGE", "SHUFFLED", "CURLARGE"}) {
    alone.push_back(MakeSetup(work, code, {Named(areas, code)}, fileBase, fbpagePath));
  }
  Setup real = MakeSetup(work, "real", bench::RealAreas(), realBase, fbpagePath);
  Setup millionSetup;
  if (million) millionSetup = MakeSetup(work, "million", bench::MillionAreas(), fs::absolute(argv[6]).string(), fbpagePath);

  // Each setup runs its own copy of fbpage, found by its pages' directory.
  const auto fbpageOf = [](const Setup& setup) { return Program{setup.directory + "/fbpage", kFbpagePages, false}; };
  const Program bulk{bin + "/bulk_floor", kBulkPages, true};
  std::vector<Setup*> setups{&all, &alone[0], &alone[1], &alone[2], &real};
  if (million) setups.push_back(&millionSetup);
  for (Setup* setup : setups) {
    Time(*setup, fbpageOf(*setup), true);  // warm-up: from here on the file base is in the page cache
    LearnOutput(*setup);
    Time(*setup, bulk, true);
    CheckFloorPages(*setup, bulk);
  }

  // Runs of fbpage and of the floor in turn, so both meet the same machine.
  Series ours, oursAgain, floorAll, oursReal, floorReal, oursMillion;
  std::vector<Series> oursAlone(alone.size()), floorAlone(alone.size());
  for (int i = 0; i < runs; ++i) {
    ours.Add(Time(all, fbpageOf(all), true));
    floorAll.Add(Time(all, bulk, true));
    oursAgain.Add(Time(all, fbpageOf(all), false));
    for (std::size_t a = 0; a < alone.size(); ++a) {
      oursAlone[a].Add(Time(alone[a], fbpageOf(alone[a]), true));
      floorAlone[a].Add(Time(alone[a], bulk, true));
    }
    oursReal.Add(Time(real, fbpageOf(real), true));
    floorReal.Add(Time(real, bulk, true));
    if (million) oursMillion.Add(Time(millionSetup, fbpageOf(millionSetup), true));
  }

  std::printf("%zu areas, %zu files (the largest %zu), %.1f MiB of pages; %d runs after a warm-up, each on one "
              "processor\n",
              areas.size(), all.files, bench::kLargeAreaFiles, static_cast<double>(all.allBytes) / (1 << 20), runs);
  bool met = true;

  std::printf("\nAll areas, every page written (the pages removed before each run)\n");
  std::printf(kColumns, "", "median", "min", "max", "target");
  PrintSeconds("fbpage run, seconds", ours);
  PrintProcessor("fbpage processor time, seconds", ours);
  PrintSeconds("bulk floor run, seconds", floorAll);
  PrintRate("fbpage files per second", ours, all.files);
  met &= PrintRatio("fbpage / bulk floor, pair by pair", ours, floorAll, true);
  PrintSeconds("fbpage re-run, pages unchanged, seconds", oursAgain);

  for (std::size_t a = 0; a < alone.size(); ++a) {
    const Area& area = alone[a].areas.front();
    std::printf("\n%s alone (%zu files)\n", area.code.c_str(), area.files);
    std::printf(kColumns, "", "median", "min", "max", "target");
    PrintSeconds("fbpage run, seconds", oursAlone[a]);
    PrintSeconds("bulk floor run, seconds", floorAlone[a]);
    PrintRate("fbpage files per second", oursAlone[a], area.files);
    met &= PrintRatio("fbpage / bulk floor, pair by pair", oursAlone[a], floorAlone[a], true);
  }

  std::printf("\nA base shaped like a real BBS: %zu areas of %zu to %zu files, both formats, %zu files\n",
              real.areas.size(), bench::kRealFewest, bench::kRealMost, real.files);
  std::printf(kColumns, "", "median", "min", "max", "target");
  PrintSeconds("fbpage run, seconds", oursReal);
  PrintProcessor("fbpage processor time, seconds", oursReal);
  PrintRate("fbpage files per second", oursReal, real.files);
  PrintSeconds("bulk floor run, seconds", floorReal);
  PrintRatio("fbpage / bulk floor, pair by pair", oursReal, floorReal, false);

  if (million) {
    std::printf("\n%s alone (%zu files)\n", millionSetup.areas.front().code.c_str(), millionSetup.files);
    std::printf(kColumns, "", "median", "min", "max", "target");
    PrintSeconds("fbpage run, seconds", oursMillion);
    PrintRate("fbpage files per second", oursMillion, millionSetup.files);
    const double perFile = SpreadOf(oursMillion.seconds).median / static_cast<double>(millionSetup.files);
    const double perFileLarge = SpreadOf(oursAlone[2].seconds).median / static_cast<double>(alone[2].files);
    const bool flat = perFile <= kMillionTarget * perFileLarge;
    met &= flat;
    std::printf("%-40s %10.2f %21s   at most %.1f: %s\n", "time per file against CURLARGE's", perFile / perFileLarge,
                "", kMillionTarget, Verdict(flat));
  }

  std::printf("\nMemory, KiB: the run's own (peak RssAnon) and peak RSS (mapped file pages included)\n");
  std::printf("%-40s %10s %10s   %s\n", "", "RssAnon", "RSS", "target for RssAnon");
  const auto report = [&](const std::string& label, const Setup& setup, long target) {
    const Sample peak = PeakOf(setup, fbpageOf(setup));
    const bool within = target == 0 || peak.peakAnonKiB <= target;
    std::printf("%-40s %10ld %10ld   ", label.c_str(), peak.peakAnonKiB, peak.peakKiB);
    if (target == 0) {
      std::printf("(reference)\n");
    } else {
      std::printf("at most %ld: %s\n", target, Verdict(within));
    }
    return within;
  };
  met &= report("all areas", all, kBaseAnonTargetKiB);
  for (const char* code : {"SMALL01", "CUR01"}) {
    const Setup small = MakeSetup(work, std::string("memory-") + code, {Named(areas, code)}, fileBase, fbpagePath);
    met &= report(std::string(code) + " alone (10,000 files)", small, kAreaAnonTargetKiB);
  }
  for (const Setup& setup : alone) report(setup.areas.front().code + " alone", setup, 0);
  report("the real-shaped base", real, 0);
  if (million) met &= report(millionSetup.areas.front().code + " alone", millionSetup, kMillionAnonTargetKiB);

  // The case-insensitive lookup's cost: a figure, no target.
  const Setup lower = MakeLookupSetup(work, "lookup-lower", true, fbpagePath);
  const Setup exact = MakeLookupSetup(work, "lookup-exact", false, fbpagePath);
  Series lowerRuns, exactRuns;
  for (const Setup* setup : {&lower, &exact}) Time(*setup, fbpageOf(*setup), true);
  for (int i = 0; i < runs; ++i) {
    lowerRuns.Add(Time(lower, fbpageOf(lower), true));
    exactRuns.Add(Time(exact, fbpageOf(exact), true));
  }
  std::printf("\n%d areas of empty file bases, every page written\n", kLookupAreas);
  std::printf(kColumns, "", "median", "min", "max", "target");
  PrintSeconds("files in lower case, seconds", lowerRuns);
  PrintSeconds("files in the configured case, seconds", exactRuns);
  PrintRatio("lower case / configured case", lowerRuns, exactRuns, false);
  return met ? 0 : 1;
}
