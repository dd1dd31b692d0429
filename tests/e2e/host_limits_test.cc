// Runs under the limits a host sets: a file size limit (ulimit -f, systemd's
// LimitFSIZE=), a memory limit (ulimit -v, LimitAS=), a small stack
// (ulimit -s), and signals from the first instant of the program. Whatever
// the limit, a run ends by the failure rule, never by a signal: its status
// and run-time error line, the old pages kept where it stopped, and no
// temporary file left.
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>

#include "e2e_fixture.h"
#include "smb_writer.h"

namespace fbpage::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kKiB = 1024;

std::string RuntimeError(int status, const std::string& location) {
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at %s.\r\n", status, location.c_str());
  return line;
}

// A legacy area of `count` files, every other one with two extended lines.
std::vector<TestFile> LegacyFiles(std::size_t count) {
  return NumberedFiles(count, " for the limits", [](std::size_t i) {
    return i % 2 == 0 ? std::vector<std::string>{"First line of " + std::to_string(i), "Second line"}
                      : std::vector<std::string>{};
  });
}

// A current-format area of `count` files, every other one with a text.
SmbBaseBytes CurrentFiles(std::size_t count) {
  std::vector<SmbTestFile> files;
  for (std::size_t i = 0; i < count; ++i) {
    SmbTestFile file;
    file.name = std::to_string(i).insert(0, 1, 'C').append(".ZIP");
    file.summary = std::to_string(i).insert(0, "About ");
    file.size = i * 1000;
    if (i % 2 == 0) file.text = std::to_string(i).insert(0, "Text of ").append("\r\nand a second line\r\n");
    files.push_back(file);
  }
  return BuildSmbBase(files);
}

class HostLimits : public Site {
 protected:
  // Writes the configuration of `codes` (areas CODE, pages code.htm) and an
  // old page for each name; gives the page names, the index page first.
  std::vector<std::string> ConfigureWithOldPages(const std::vector<std::string>& codes, const std::string& title = "") {
    std::vector<std::string> lines;
    std::vector<std::string> pages = {"index.htm"};
    for (const std::string& code : codes) {
      std::string page = code + ".htm";
      for (char& c : page) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      lines.push_back(code + " " + page + " /dl/ Area " + code + title);
      pages.push_back(page);
    }
    Configure(lines);
    WriteOldPages(pages);
    return pages;
  }

  void WriteOldPages(const std::vector<std::string>& pages) {
    for (const std::string& page : pages) WriteWholeFile(dir_ / ("www/" + page), "old " + page + "\r\n");
  }

  bool IsOld(const std::string& page) { return Page(page) == "old " + page + "\r\n"; }

  // Runs under the limits, on one processor, so that the run's memory is
  // that of one thread.
  RunResult RunLimited(const std::vector<std::pair<int, std::uint64_t>>& limits) {
    StartOptions options;
    options.limits = limits;
    const CapturePaths paths = MakeCapturePaths();
    return OnOneProcessor([&] {
      return WaitProgram(StartProgram(program_, dir_.path(), paths.out, paths.err, {}, options), paths.out, paths.err);
    });
  }

  std::vector<std::string> Temporaries() {
    std::vector<std::string> found;
    for (const std::string& name : dir_.List("www")) {
      if (name.starts_with(".fbpage-")) found.push_back(name);
    }
    return found;
  }
};

// A page past the file size limit fails at the write that passes it, with
// EFBIG: where its bytes go out, at an entry line once a page has more
// than a chunk buffered, else at the page's close.
struct FileSizeCase {
  const char* name;
  std::vector<std::string> codes;  // the configured areas
  std::uint64_t limit;             // bytes
  std::size_t doneAreas;           // areas whose page is published before the failure
  const char* location;
  const char* verb;
  const char* page;  // the page that fails
  std::size_t title = 0;  // letters added to each area's title
};

std::vector<std::string> TinyAreas() {
  std::vector<std::string> codes;
  for (int i = 0; i < 20; ++i) codes.push_back(std::to_string(10 + i).insert(0, 1, 'T'));
  return codes;
}

void PrintTo(const FileSizeCase& c, std::ostream* os) { *os << c.name; }

class FileSizeLimit : public HostLimits, public ::testing::WithParamInterface<FileSizeCase> {};

TEST_P(FileSizeLimit, FailsWithError27AtTheWriteAndKeepsTheOldPage) {
  const FileSizeCase& c = GetParam();
  Area("LARGE", LegacyFiles(2000));  // a page of about 300 KB
  Area("SMALL", LegacyFiles(10));    // about 2 KB
  for (const std::string& code : TinyAreas()) Area(code, LegacyFiles(1));
  const std::vector<std::string> pages = ConfigureWithOldPages(c.codes, std::string(c.title, 't'));

  // The limit holds for the captured console too: it must stay under it.
  const RunResult run = RunLimited({{RLIMIT_FSIZE, c.limit}});
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitStatus, 27) << run.err;
  std::string console = kTitleLine;
  for (std::size_t i = 0; i < c.codes.size(); ++i) {
    console += "processing area: " + c.codes[i];
    if (i < c.doneAreas) console += " .. done!\r\n";
    if (i == c.doneAreas) break;
  }
  EXPECT_EQ(run.out, console + RuntimeError(27, c.location));
  EXPECT_EQ(run.err, "fbpage: " + std::string(c.verb) + " " + dir_ / "www/" + c.page + ": File too large\n");
  for (std::size_t i = 0; i < pages.size(); ++i) {
    // The index page is published last; the areas done before, at once.
    const bool published = i > 0 && i <= c.doneAreas;
    EXPECT_EQ(!IsOld(pages[i]), published) << pages[i];
    if (published) {
      EXPECT_TRUE(Page(pages[i]).ends_with("</body>\r\n")) << pages[i];
    }
  }
  EXPECT_EQ(Temporaries(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FileSizeLimit,
    ::testing::Values(
        FileSizeCase{"large_page_at_an_entry_line", {"SMALL", "LARGE"}, 64 * kKiB, 1, "0B3E:0141", "cannot write",
                     "large.htm"},
        FileSizeCase{"small_page_at_its_close", {"SMALL"}, 1 * kKiB, 0, "0B3E:025E", "cannot close", "small.htm"},
        // Pages of under 1 KB, an index page of more than 2 KB.
        FileSizeCase{"index_page_at_its_close", TinyAreas(), 2 * kKiB, 20, "0A12:0233", "cannot close", "index.htm",
                     100}),
    [](const auto& info) { return std::string(info.param.name); });

// How one run under a limit ended, checked against the run without it:
// complete with the same pages, or ended with error 12 by the failure rule.
// Runs the system could not even load (the limit below what the dynamic
// loader needs) change nothing and show nothing of the program.
struct SettingsCase {
  const char* name;
  std::string ini;                     // fbpage.ini; empty: none
  std::vector<std::string> moreFiles;  // what it adds to the pages
  bool indexLast;                      // the index page is published last
};

void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

class MemoryLimits : public HostLimits, public ::testing::WithParamInterface<SettingsCase> {
 protected:
  void SetUp() override {
    Area("LEG", LegacyFiles(2000));
    WriteSmbBase(dir_ / "base", "CUR", CurrentFiles(2000));
    if (!GetParam().ini.empty()) WriteWholeFile(dir_ / "fbpage.ini", GetParam().ini);
    pages_ = ConfigureWithOldPages({"LEG", "CUR"});
    pages_.insert(pages_.end(), GetParam().moreFiles.begin(), GetParam().moreFiles.end());
    WriteOldPages(pages_);
    const RunResult clean = Run();
    ASSERT_EQ(clean.exitStatus, 0) << clean.err;
    cleanOut_ = clean.out;
    for (const std::string& page : pages_) finished_.push_back(Page(page));
  }

  enum class Outcome { kNotStarted, kComplete, kOutOfMemory };

  // Checks a run under `limit` (for the messages) and gives how it ended;
  // `location` gets the run-time error's pair.
  Outcome Check(const RunResult& run, std::uint64_t limit, bool mayNotStart, std::string& location) {
    SCOPED_TRACE(::testing::Message() << "limit " << limit / kKiB << " KiB");
    EXPECT_EQ(Temporaries(), std::vector<std::string>{});
    if (mayNotStart && run.out.empty() && (run.exitStatus == 127 || run.signal != 0)) {
      for (const std::string& page : pages_) EXPECT_TRUE(IsOld(page)) << page;
      return Outcome::kNotStarted;
    }
    EXPECT_EQ(run.signal, 0) << run.out << run.err;
    if (run.exitStatus == 0) {
      EXPECT_EQ(run.out, cleanOut_);
      for (std::size_t i = 0; i < pages_.size(); ++i) EXPECT_TRUE(Page(pages_[i]) == finished_[i]) << pages_[i];
      return Outcome::kComplete;
    }
    EXPECT_EQ(run.exitStatus, 12) << run.out << run.err;
    // The console as far as it came, then the run-time error line.
    const std::size_t at = run.out.rfind("Runtime error 012 at ");
    EXPECT_NE(at, std::string::npos) << run.out;
    if (at == std::string::npos) return Outcome::kOutOfMemory;
    EXPECT_TRUE(cleanOut_.starts_with(run.out.substr(0, at))) << run.out;
    location = run.out.substr(at + 21, 9);
    EXPECT_EQ(run.out.substr(at), RuntimeError(12, location));
    EXPECT_TRUE(run.err.starts_with("fbpage: ") && run.err.ends_with(": Cannot allocate memory\n") &&
                run.err.find('\n') == run.err.size() - 1)
        << run.err;
    if (GetParam().indexLast) {
      EXPECT_TRUE(IsOld("index.htm"));
    }
    for (std::size_t i = 0; i < pages_.size(); ++i) {
      EXPECT_TRUE(IsOld(pages_[i]) || Page(pages_[i]) == finished_[i]) << pages_[i];
    }
    return Outcome::kOutOfMemory;
  }

  // Runs under `resource` limited to each of `limits`, in rising order,
  // until a run completes; gives the pairs of the runs that ended with 12.
  std::set<std::string> Sweep(int resource, const std::vector<std::uint64_t>& limits) {
    std::set<std::string> locations;
    bool started = false;
    for (const std::uint64_t limit : limits) {
      WriteOldPages(pages_);
      std::string location;
      const Outcome outcome = Check(RunLimited({{resource, limit}}), limit, !started, location);
      started = started || outcome != Outcome::kNotStarted;
      if (outcome == Outcome::kOutOfMemory) locations.insert(location);
      if (outcome == Outcome::kComplete) return locations;
    }
    ADD_FAILURE() << "no run completed under the largest limit";
    return locations;
  }

  std::vector<std::string> pages_;
  std::vector<std::string> finished_;
  std::string cleanOut_;
};

std::vector<std::uint64_t> Steps(std::uint64_t from, std::uint64_t to, std::uint64_t step) {
  std::vector<std::uint64_t> steps;
  for (std::uint64_t limit = from; limit <= to; limit += step) steps.push_back(limit);
  return steps;
}

TEST_P(MemoryLimits, AFailedAllocationEndsTheRunWithError12) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: no memory limit can be tried";
#endif
  const std::set<std::string> locations = Sweep(RLIMIT_AS, Steps(4 * 1024 * kKiB, 96 * 1024 * kKiB, 16 * kKiB));
  EXPECT_TRUE(locations.count("0A12:0262")) << "no run ran out of memory at an allocation";
}

TEST_P(MemoryLimits, AStackThatCannotGrowEndsTheRunWithError12) {
  const std::set<std::string> locations = Sweep(RLIMIT_STACK, Steps(8 * kKiB, 8 * 1024 * kKiB, 8 * kKiB));
  EXPECT_TRUE(locations.count("0A12:0276")) << "no run ran out of stack";
}

INSTANTIATE_TEST_SUITE_P(
    Settings, MemoryLimits,
    ::testing::Values(SettingsCase{"classic", "", {}, true},
                      SettingsCase{"modern_with_newest_feed_and_json",
                                   "[pages]\nlayout = modern\ncolumns = date, downloads, uploader\n"
                                   "[new]\npage = new.htm\ndays = 36500\n"
                                   "[feed]\nfile = feed.xml\nbase_url = https://bbs.example.org/files/\n"
                                   "[json]\nfile = files.json\n",
                                   {"new.htm", "feed.xml", "files.json"},
                                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// A run needs little stack whatever the names: one whose index names agree
// in their first 60 bytes passes under a stack limit of 256 KiB, its page the
// page of a run without a limit.
TEST_F(HostLimits, NamesAgreeingIn60BytesPassUnderAStackOf256KiB) {
  std::vector<SmbTestFile> files;
  for (int i = 0; i < 3000; ++i) {
    SmbTestFile file;
    char last[8];
    std::snprintf(last, sizeof last, "%04d", (i * 7919) % 3000);
    file.name = std::string(60, 'N') + last;  // 64 bytes, the whole index name
    file.summary = "the same first 60 bytes";
    file.size = static_cast<std::uint64_t>(i);
    files.push_back(file);
  }
  ASSERT_EQ(SmbIndexName(files[0].name), files[0].name);
  WriteSmbBase(dir_ / "base", "SAME", BuildSmbBase(files));
  const std::vector<std::string> pages = ConfigureWithOldPages({"SAME"});
  const RunResult unlimited = Run();
  ASSERT_EQ(unlimited.exitStatus, 0) << unlimited.err;
  const std::string page = Page("same.htm");
  ExpectWellFormedAreaPage(page, "SAME", files.size(), 1);
  WriteOldPages(pages);

  const RunResult run = RunLimited({{RLIMIT_STACK, 256 * kKiB}});
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_EQ(run.out, unlimited.out);
  EXPECT_TRUE(Page("same.htm") == page) << "the page differs from the one without a limit";
}

// The handlers are set first thing, before anything is opened or shown: a
// signal at any moment of a run's start either ends the process by the
// signal, having shown and changed nothing, or ends the run with 255 (a
// break after the console line it interrupts), with no temporary file left.
class EarlySignal : public HostLimits, public ::testing::WithParamInterface<int> {};

TEST_P(EarlySignal, BeforeTheHandlersChangesNothing) {
  Area("AREA", LegacyFiles(50));
  const std::vector<std::string> pages = ConfigureWithOldPages({"AREA"});
  std::mt19937 random(GetParam());
  std::uniform_int_distribution<int> delay(0, 3000);
  for (int attempt = 0; attempt < 40; ++attempt) {
    SCOPED_TRACE(attempt);
    WriteOldPages(pages);
    int hold[2];
    ASSERT_EQ(::pipe(hold), 0);
    const CapturePaths paths = MakeCapturePaths();
    const int pid = StartProgram(program_, dir_.path(), paths.out, paths.err, {}, HeldUntilReadable(hold[0]));
    ::close(hold[0]);
    ASSERT_EQ(::write(hold[1], "x", 1), 1);
    ::close(hold[1]);
    ::usleep(static_cast<useconds_t>(delay(random)));
    ::kill(pid, GetParam());
    const RunResult run = WaitProgram(pid, paths.out, paths.err);
    EXPECT_EQ(Temporaries(), std::vector<std::string>{});
    if (run.signal != 0) {
      EXPECT_EQ(run.signal, GetParam());
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "");
      for (const std::string& page : pages) EXPECT_TRUE(IsOld(page)) << page;
    } else {
      // Ended by its handler (SIGTERM and SIGHUP may come before the title
      // line), or the signal came after the run's last output.
      EXPECT_TRUE(run.exitStatus == 255 || run.exitStatus == 0) << run.exitStatus << run.err;
      EXPECT_TRUE(run.out.empty() || run.out.starts_with(kTitleLine)) << run.out;
      EXPECT_EQ(run.err, "");
      EXPECT_TRUE(run.exitStatus == 255 || !IsOld("index.htm"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, EarlySignal, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const auto& info) {
                           return std::string(info.param == SIGTERM ? "term" : info.param == SIGHUP ? "hup" : "int");
                         });

}  // namespace
}  // namespace fbpage::testing
