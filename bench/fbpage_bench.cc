// Times whole runs of fbpage over the benchmark's file base against two
// floors, run for run: bulk_floor, which reads every input byte once and
// writes every page byte once, and io_floor, today's system calls of a run
// (for reference). Reports seconds, files per second, the ratios to the
// floors and peak resident memory beside their targets.
//
//   fbpage_bench BIN_DIR FILEBASE_DIR WORK_DIR [RUNS]
//
// BIN_DIR holds fbpage, bulk_floor and io_floor; FILEBASE_DIR the areas
// make_filebase wrote. WORK_DIR gets one run directory per configuration:
// fbpage copied in beside its fbpage.cfg (it reads the one beside itself)
// and one page directory for fbpage and for each floor. Every timed run but
// the re-runs starts with its pages removed, so it writes every page; each
// starts after a sync, so none pays for another's write-back. Exit status 0
// when every target is met, 1 when one is missed, 2 when a run fails.
//
// This process stays small on purpose: a child's peak memory as the kernel
// reports it starts from what it inherited at fork.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "areas.h"

namespace {

namespace fs = std::filesystem;
using bench::Area;
using bench::Format;

constexpr double kRatioTarget = 2.5;
constexpr long kPeakTargetKiB = 8 * 1024;
constexpr double kFlatTarget = 0.10;
// What ordering a current-format area may add to its peak memory.
constexpr long kOrderBytesPerFile = 8;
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
constexpr const char* kIoPages = "io";

Setup MakeSetup(const std::string& work, const std::string& name, const std::vector<Area>& areas,
                const std::string& fileBase, const std::string& fbpage) {
  Setup setup;
  setup.directory = work + "/" + name;
  setup.fileBase = fileBase;
  setup.areas = areas;
  for (const char* pages : {kFbpagePages, kBulkPages, kIoPages}) fs::create_directories(setup.directory + "/" + pages);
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
  long peakKiB = 0;
};

// Runs `program` in `directory` with no terminal, its output dropped and its
// errors kept in stderr.txt; ends the benchmark when it does not succeed.
Sample Run(const std::string& program, const std::vector<std::string>& arguments, const std::string& directory) {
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
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child) Fail("cannot run " + program);
  const auto stop = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    Fail(program + " failed with status " + std::to_string(status) + "; see " + errors);
  }
  return Sample{std::chrono::duration<double>(stop - start).count(), usage.ru_maxrss};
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
  std::vector<std::string> options = {};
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
Sample Time(const Setup& setup, const Program& program, bool fresh) {
  if (fresh) RemovePages(setup, program);
  ::sync();
  if (!program.floor) return Run(program.path, {}, setup.directory);
  std::vector<std::string> arguments = program.options;
  const std::vector<std::string> job = FloorArguments(setup, program.pages);
  arguments.insert(arguments.end(), job.begin(), job.end());
  return Run(program.path, arguments, setup.directory);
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
  long peakKiB = 0;
  void Add(const Sample& sample) {
    seconds.push_back(sample.seconds);
    peakKiB = std::max(peakKiB, sample.peakKiB);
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
  const bool met = spread.median <= kRatioTarget;
  std::printf("%-40s %10.2f %10.2f %10.2f   ", label, spread.median, spread.min, spread.max);
  if (target) {
    std::printf("at most %.1f: %s\n", kRatioTarget, Verdict(met));
  } else {
    std::printf("(reference)\n");
  }
  return met || !target;
}

// The most of kPeakRuns runs.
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

long PeakOf(const Setup& setup, const Program& fbpage) {
  long peak = 0;
  for (int i = 0; i < kPeakRuns; ++i) peak = std::max(peak, Time(setup, fbpage, false).peakKiB);
  return peak;
}

// The largest areas of a format each against a small one of the same format.
struct Flatness {
  Area small;
  std::vector<Area> largest;
};

std::vector<Flatness> FlatnessChecks(const std::vector<Area>& areas) {
  std::vector<Flatness> checks;
  for (const Format format : {Format::kLegacy, Format::kCurrent}) {
    std::vector<Area> ofFormat;
    std::copy_if(areas.begin(), areas.end(), std::back_inserter(ofFormat),
                 [&](const Area& area) { return area.format == format; });
    if (ofFormat.empty()) continue;
    const auto [fewest, most] = std::minmax_element(
        ofFormat.begin(), ofFormat.end(), [](const Area& a, const Area& b) { return a.files < b.files; });
    if (fewest->files == most->files) continue;
    Flatness check{*fewest, {}};
    for (const Area& area : ofFormat) {
      if (area.files == most->files) check.largest.push_back(area);
    }
    checks.push_back(check);
  }
  return checks;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr, "usage: fbpage_bench BIN_DIR FILEBASE_DIR WORK_DIR [RUNS]\n");
    return 2;
  }
  const std::string bin = fs::absolute(argv[1]).string();
  const std::string fileBase = fs::absolute(argv[2]).string();
  const std::string work = fs::absolute(argv[3]).string();
  const int runs = argc == 5 ? std::max(5, std::atoi(argv[4])) : 7;
  const std::string fbpagePath = bin + "/fbpage";

  const std::vector<Area> areas = bench::AllAreas();
  const auto shuffledArea = std::find_if(areas.begin(), areas.end(), [](const Area& area) {
    return area.layout == bench::Layout::kShuffled;
  });
  if (shuffledArea == areas.end()) Fail("the file base has no shuffled area");
  Setup all = MakeSetup(work, "all", areas, fileBase, fbpagePath);
  Setup shuffled = MakeSetup(work, "shuffled", {*shuffledArea}, fileBase, fbpagePath);

  // Each setup runs its own copy of fbpage, found by its pages' directory.
  const auto fbpageOf = [](const Setup& setup) { return Program{setup.directory + "/fbpage", kFbpagePages, false}; };
  const Program bulk{bin + "/bulk_floor", kBulkPages, true};
  const Program io{bin + "/io_floor", kIoPages, true};
  const Program ioInPlace{bin + "/io_floor", kIoPages, true, {"--in-place"}};
  for (Setup* setup : {&all, &shuffled}) {
    Time(*setup, fbpageOf(*setup), true);  // warm-up: from here on the file base is in the page cache
    LearnOutput(*setup);
    for (const Program* floor : {&bulk, &io}) {
      Time(*setup, *floor, true);
      CheckFloorPages(*setup, *floor);
    }
  }

  // Whole runs of fbpage and of the floors in turn, so all meet the same
  // machine; a re-run follows each run over the pages it left.
  Series ours, bulkFresh, ioFresh, oursShuffled, bulkShuffled, ioShuffled;
  Series oursAgain, bulkAgain, ioAgain, ioInPlaceAgain;
  for (int i = 0; i < runs; ++i) {
    ours.Add(Time(all, fbpageOf(all), true));
    oursAgain.Add(Time(all, fbpageOf(all), false));
    bulkFresh.Add(Time(all, bulk, true));
    bulkAgain.Add(Time(all, bulk, false));
    ioFresh.Add(Time(all, io, true));
    ioAgain.Add(Time(all, io, false));
    ioInPlaceAgain.Add(Time(all, ioInPlace, false));
    oursShuffled.Add(Time(shuffled, fbpageOf(shuffled), true));
    bulkShuffled.Add(Time(shuffled, bulk, true));
    ioShuffled.Add(Time(shuffled, io, true));
  }

  std::printf("%zu areas, %zu files (the largest area %zu), %.1f MiB of pages; %d runs after a warm-up\n",
              areas.size(), all.files, bench::kLargeAreaFiles, static_cast<double>(all.allBytes) / (1 << 20), runs);
  bool met = true;

  std::printf("\nAll areas, every page written (the pages removed before each run)\n");
  std::printf(kColumns, "", "median", "min", "max", "target");
  PrintSeconds("fbpage run, seconds", ours);
  PrintSeconds("bulk floor run, seconds", bulkFresh);
  PrintSeconds("I/O floor (today's calls) run, seconds", ioFresh);
  PrintRate("fbpage files per second", ours, all.files);
  PrintRate("bulk floor files per second", bulkFresh, all.files);
  met &= PrintRatio("fbpage / bulk floor, pair by pair", ours, bulkFresh, true);
  PrintRatio("fbpage / I/O floor, pair by pair", ours, ioFresh, false);

  std::printf("\n%s alone (%zu files, the index in name order, the data in shuffled slots)\n",
              shuffledArea->code.c_str(), shuffledArea->files);
  std::printf(kColumns, "", "median", "min", "max", "target");
  PrintSeconds("fbpage run, seconds", oursShuffled);
  PrintSeconds("bulk floor run, seconds", bulkShuffled);
  PrintSeconds("I/O floor (today's calls) run, seconds", ioShuffled);
  PrintRate("fbpage files per second", oursShuffled, shuffledArea->files);
  met &= PrintRatio("fbpage / bulk floor, pair by pair", oursShuffled, bulkShuffled, true);
  PrintRatio("fbpage / I/O floor, pair by pair", oursShuffled, ioShuffled, false);

  std::printf("\nAll areas, re-run over unchanged inputs (every page compared, none replaced)\n");
  std::printf(kColumns, "", "median", "min", "max", "target");
  PrintSeconds("fbpage run, seconds", oursAgain);
  PrintSeconds("bulk floor run, seconds", bulkAgain);
  PrintSeconds("I/O floor (today's calls) run, seconds", ioAgain);
  PrintSeconds("I/O floor in place, seconds", ioInPlaceAgain);
  PrintRate("fbpage files per second", oursAgain, all.files);
  PrintRatio("fbpage / bulk floor, pair by pair", oursAgain, bulkAgain, false);
  PrintRatio("fbpage / I/O floor, pair by pair", oursAgain, ioAgain, false);

  std::printf("\nPeak resident memory, KiB\n");
  const bool peakMet = ours.peakKiB <= kPeakTargetKiB;
  met &= peakMet;
  std::printf("%-40s %10ld %32s: %s\n", "fbpage, all areas", ours.peakKiB, "at most 8192", Verdict(peakMet));
  const auto peakAlone = [&](const Area& area) {
    const Setup alone = MakeSetup(work, "peak-" + area.code, {area}, fileBase, fbpagePath);
    return PeakOf(alone, fbpageOf(alone));
  };
  for (const Flatness& check : FlatnessChecks(areas)) {
    const long small = peakAlone(check.small);
    std::printf("%-40s %10ld\n", ("fbpage, " + check.small.code + " alone").c_str(), small);
    for (const Area& large : check.largest) {
      const long peak = peakAlone(large);
      const long allowance =
          large.format == Format::kCurrent ? kOrderBytesPerFile * static_cast<long>(large.files) / 1024 : 0;
      // The allowance is for more memory only; less counts as it is.
      const long beyond = peak - small > allowance ? peak - small - allowance : std::min(0L, peak - small);
      const double over = static_cast<double>(std::abs(beyond)) / static_cast<double>(small);
      const bool flat = over <= kFlatTarget;
      met &= flat;
      std::printf("%-40s %10ld\n", ("fbpage, " + large.code + " alone").c_str(), peak);
      std::printf("%-40s %9.1f%% %32s: %s\n", (large.code + " against " + check.small.code).c_str(), 100 * over,
                  allowance > 0 ? "within 10%, ordering aside" : "within 10%", Verdict(flat));
    }
  }
  std::printf("%-40s %10ld\n", "bulk floor, all areas (reference)", bulkFresh.peakKiB);
  std::printf("%-40s %10ld\n", "I/O floor, all areas (reference)", ioFresh.peakKiB);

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
