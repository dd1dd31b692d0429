// Times whole runs of fbpage over the benchmark's file base against the I/O
// floor (io_floor), run for run, and reports files per second, the ratio to
// the floor and peak resident memory beside their targets. The floor
// publishes its pages by rename as fbpage does; the same floor rewriting its
// pages in place is timed in the same turns and shown for reference.
//
//   fbpage_bench FBPAGE IO_FLOOR FILEBASE_DIR WORK_DIR [RUNS]
//
// FILEBASE_DIR holds the areas make_filebase wrote. WORK_DIR gets one run
// directory per configuration: fbpage copied in beside its fbpage.cfg (it
// reads the one beside itself) and the pages of fbpage and of the floor.
// Exit status 0 when every target is met, 1 when one is missed, 2 when a run
// fails.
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
#include <string>
#include <string_view>
#include <vector>

#include "areas.h"

namespace {

namespace fs = std::filesystem;
using bench::Area;

constexpr double kRatioTarget = 1.5;
constexpr long kPeakTargetKiB = 4 * 1024;
constexpr double kFlatTarget = 0.10;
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
  std::vector<Area> areas;
  std::size_t files = 0;
  std::uint64_t pageBytes = 0;  // everything fbpage writes, the index page included
  // CONFIG INDEX_PAGE INDEX_BYTES, then BASE PAGE PAGE_BYTES per area.
  std::vector<std::string> floorArguments;
};

std::string PageName(const Area& area) { return area.code + ".htm"; }

Setup MakeSetup(const std::string& work, const std::string& name, const std::vector<Area>& areas,
                const std::string& fileBase, const std::string& fbpage) {
  Setup setup;
  setup.directory = work + "/" + name;
  setup.areas = areas;
  fs::create_directories(setup.directory + "/www");
  fs::create_directories(setup.directory + "/floor");
  fs::copy_file(fbpage, setup.directory + "/fbpage", fs::copy_options::overwrite_existing);
  std::string config = fileBase + "\r\n" + setup.directory + "/www\r\nindex.htm\r\n";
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

Sample RunFbpage(const Setup& setup) { return Run(setup.directory + "/fbpage", {}, setup.directory); }

// The floor publishes each page by renaming a new file over it, as fbpage
// does; `inPlace` has it rewrite the pages where they stand instead.
Sample RunFloor(const Setup& setup, const std::string& floor, bool inPlace = false) {
  std::vector<std::string> arguments = setup.floorArguments;
  if (inPlace) arguments.insert(arguments.begin(), "--in-place");
  return Run(floor, arguments, setup.directory);
}

// After a first run of fbpage: checks that each page ends with the totals of
// all its files, and gives the floor the same number of bytes to write.
void LearnOutput(Setup& setup, const std::string& fileBase) {
  const std::string www = setup.directory + "/www/";
  const std::string floor = setup.directory + "/floor/";
  const std::uint64_t indexBytes = fs::file_size(www + "index.htm");
  setup.pageBytes = indexBytes;
  setup.floorArguments = {setup.directory + "/fbpage.cfg", floor + "index.htm", std::to_string(indexBytes)};
  for (const Area& area : setup.areas) {
    const std::string page = www + PageName(area);
    const std::string totals = "total files: <b>" + std::to_string(area.files) + "</b>";
    if (TailOf(page, 200).find(totals) == std::string::npos) Fail(page + " lacks \"" + totals + "\"");
    const std::uint64_t bytes = fs::file_size(page);
    setup.pageBytes += bytes;
    setup.floorArguments.insert(setup.floorArguments.end(),
                                {fileBase + "/" + area.code, floor + PageName(area), std::to_string(bytes)});
  }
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

long PeakOf(const Setup& setup) {
  long peak = 0;
  for (int i = 0; i < kPeakRuns; ++i) peak = std::max(peak, RunFbpage(setup).peakKiB);
  return peak;
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || argc > 6) {
    std::fprintf(stderr, "usage: fbpage_bench FBPAGE IO_FLOOR FILEBASE_DIR WORK_DIR [RUNS]\n");
    return 2;
  }
  const std::string fbpage = fs::absolute(argv[1]).string();
  const std::string floor = fs::absolute(argv[2]).string();
  const std::string fileBase = fs::absolute(argv[3]).string();
  const std::string work = fs::absolute(argv[4]).string();
  const int runs = argc == 6 ? std::max(5, std::atoi(argv[5])) : 7;

  const std::vector<Area> areas = bench::AllAreas();
  Setup all = MakeSetup(work, "all", areas, fileBase, fbpage);
  Setup large = MakeSetup(work, "large", {areas.front()}, fileBase, fbpage);
  Setup small = MakeSetup(work, "small", {areas.begin() + 1, areas.end()}, fileBase, fbpage);
  for (Setup* setup : {&all, &large, &small}) {
    RunFbpage(*setup);  // warm-up: from here on the file base is in the page cache
    LearnOutput(*setup, fileBase);
    RunFloor(*setup, floor);
  }

  // Whole runs of fbpage and of the floor in turn, so both meet the same machine.
  std::vector<double> fbpageSeconds, floorSeconds, ratios, inPlaceSeconds, inPlaceRatios;
  long peakAll = 0, peakFloor = 0;
  for (int i = 0; i < runs; ++i) {
    const Sample ours = RunFbpage(all);
    const Sample base = RunFloor(all, floor);
    const Sample inPlace = RunFloor(all, floor, true);
    fbpageSeconds.push_back(ours.seconds);
    floorSeconds.push_back(base.seconds);
    ratios.push_back(ours.seconds / base.seconds);
    inPlaceSeconds.push_back(inPlace.seconds);
    inPlaceRatios.push_back(ours.seconds / inPlace.seconds);
    peakAll = std::max(peakAll, ours.peakKiB);
    peakFloor = std::max(peakFloor, base.peakKiB);
  }
  const long peakLarge = PeakOf(large);
  const long peakSmall = PeakOf(small);

  const Spread ours = SpreadOf(fbpageSeconds), base = SpreadOf(floorSeconds), ratio = SpreadOf(ratios);
  const Spread inPlace = SpreadOf(inPlaceSeconds), inPlaceRatio = SpreadOf(inPlaceRatios);
  const double flat = static_cast<double>(std::abs(peakLarge - peakSmall)) / static_cast<double>(peakSmall);
  const double files = static_cast<double>(all.files);

  std::printf("%zu areas, %zu files (the largest area %zu), %.1f MiB of pages; %d runs after a warm-up\n\n",
              areas.size(), all.files, bench::kLargeAreaFiles, static_cast<double>(all.pageBytes) / (1 << 20), runs);
  std::printf("%-36s %10s %10s %10s   %s\n", "", "median", "min", "max", "target");
  std::printf("%-36s %10.3f %10.3f %10.3f\n", "fbpage run, seconds", ours.median, ours.min, ours.max);
  std::printf("%-36s %10.3f %10.3f %10.3f\n", "I/O floor run, seconds", base.median, base.min, base.max);
  std::printf("%-36s %10.3f %10.3f %10.3f\n", "I/O floor in place, seconds", inPlace.median, inPlace.min,
              inPlace.max);
  std::printf("%-36s %10.0f %10.0f %10.0f\n", "fbpage files per second", files / ours.median, files / ours.max,
              files / ours.min);
  std::printf("%-36s %10.2f %10.2f %10.2f   at most %.1f: %s\n", "fbpage / floor, pair by pair", ratio.median,
              ratio.min, ratio.max, kRatioTarget, Verdict(ratio.median <= kRatioTarget));
  std::printf("%-36s %10.2f %10.2f %10.2f   (reference)\n", "fbpage / floor in place", inPlaceRatio.median,
              inPlaceRatio.min, inPlaceRatio.max);
  std::printf("%-36s %10ld %32s: %s\n", "peak RSS KiB, fbpage, all areas", peakAll, "at most 4096",
              Verdict(peakAll <= kPeakTargetKiB));
  std::printf("%-36s %10ld\n", "peak RSS KiB, fbpage, large area", peakLarge);
  std::printf("%-36s %10ld\n", "peak RSS KiB, fbpage, small areas", peakSmall);
  std::printf("%-36s %9.1f%% %32s: %s\n", "large against small", 100 * flat, "within 10%",
              Verdict(flat <= kFlatTarget));
  std::printf("%-36s %10ld\n", "peak RSS KiB, I/O floor (reference)", peakFloor);

  const bool met = ratio.median <= kRatioTarget && peakAll <= kPeakTargetKiB && flat <= kFlatTarget;
  return met ? 0 : 1;
}
