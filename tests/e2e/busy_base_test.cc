// Runs while the BBS changes a base under them. An area whose inputs change
// while it is read is read again after a wait, at most three more times;
// its line shows once and its page is published once, from one read. First
// changes made by the test build of the program at a read it names, then
// the BBS removing a file and adding it back, step by step as its own code
// does, from a process of its own racing each run: every run ends well and
// publishes each page from one state of its base, the area after the busy
// one too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "busy_bbs.h"
#include "e2e_fixture.h"
#include "faulty_program.h"
#include "smb_writer.h"
#include "test_text.h"

namespace fbpage::testing {
namespace {

using std::chrono::microseconds;
using std::chrono::steady_clock;

constexpr std::size_t kBusyFiles = 3000;
constexpr int kRacedRuns = 100;

std::string Name(std::size_t i) {
  std::string digits = std::to_string(i);
  digits.insert(0, 5 - std::min<std::size_t>(5, digits.size()), '0');
  return digits.insert(0, 1, 'F') + ".ZIP";
}

// The waits before the reads again, 50, 200 and 800 ms.
constexpr auto kAllWaits = std::chrono::milliseconds(1050);

const TestFile kPlain{"PLAIN.TXT", "10", "plain", {}};
const std::string kDone = std::string(kTitleLine) + "processing area: AREA .. done!\r\n";

struct ChangeCase {
  const char* name;
  std::function<void(Site&)> setup;  // the area AREA
  std::vector<std::string> arguments;  // for the test build: the changes, and faults that count the reads
  int status;
  std::string tail;       // the end of standard output
  std::size_t entries;    // on the page published; none when the run fails
  bool waitsAll;          // read four times: all three waits passed
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class ChangedDuringARead : public Site, public ::testing::WithParamInterface<ChangeCase> {
 public:
  using Site::Area;
  using Site::Configure;
  std::string BasePath(const std::string& name) const { return Base(name); }
};

void OnePlainFile(Site& site) {
  static_cast<ChangedDuringARead&>(site).Area("AREA", {kPlain});
}

void ManyPlainFiles(Site& site) {
  static_cast<ChangedDuringARead&>(site).Area("AREA", std::vector<TestFile>(3000, kPlain));
}

// One plain file, and a second index record cut short: damaged on every read.
void OneFileAndACutRecord(Site& site) {
  auto& s = static_cast<ChangedDuringARead&>(site);
  s.Area("AREA", {kPlain});
  WriteWholeFile(s.BasePath("AREA.ixb"), ReadWholeFile(s.BasePath("AREA.ixb")) + std::string(21, 'X'));
}

void TwoCurrentFiles(Site& site) {
  auto& s = static_cast<ChangedDuringARead&>(site);
  WriteSmbBase(s.BasePath(""), "AREA",
               BuildSmbBase({{.name = "README.TXT", .summary = "Read me first", .size = 1234},
                             {.name = "TOOLS.ZIP", .size = 99, .text = "Line one\r\nLine two\r\n"}}));
}

// The data file grown by a free record at the first read of each of
// `reads` reads of the area.
std::vector<std::string> DataGrownAt(int reads) {
  std::vector<std::string> arguments;
  for (int read = 1; read <= reads; ++read) arguments.push_back(ShrinkArgument("AREA.dat", read, (read + 1) * 118));
  return arguments;
}

// `arguments` and a failing open of `file` at its `occurrence`-th open: the
// run fails with 5 there when it reads the area that many times.
std::vector<std::string> AndOpenFails(std::vector<std::string> arguments, const char* file, int occurrence) {
  arguments.push_back(FaultArgument("open", file, occurrence, EIO));
  return arguments;
}

const std::string kOpenIndexFails = "Runtime error 005 at 0B3E:0012.\r\n";

const ChangeCase kChangeCases[] = {
    {"IndexCutToWholeRecordsIsReadAgainOnce", ManyPlainFiles,
     AndOpenFails({ShrinkArgument("AREA.ixb", 1, 10 * 22)}, "AREA.ixb", 3), 0, kDone, 10, false},
    {"DataGrownIsReadAgain", OnePlainFile, AndOpenFails(DataGrownAt(1), "AREA.ixb", 2), 5, kOpenIndexFails, 0,
     false},
    {"DataGrownOnceIsReadTwice", OnePlainFile, AndOpenFails(DataGrownAt(1), "AREA.ixb", 3), 0, kDone, 1, false},
    {"CurrentIndexCutToOneRecordIsReadAgain", TwoCurrentFiles,
     AndOpenFails({ShrinkArgument("AREA.sid", 1, 128)}, "AREA.shd", 3), 0, kDone, 1, false},
    {"CurrentHeadersGrownIsReadAgain", TwoCurrentFiles,
     AndOpenFails({ShrinkArgument("AREA.shd", 1, 32 + 3 * 256)}, "AREA.shd", 2), 5,
     "Runtime error 005 at 0D15:0023.\r\n", 0, false},
    {"KeepsChangingIsPublishedAfterTheLastRead", OnePlainFile, AndOpenFails(DataGrownAt(5), "AREA.ixb", 5), 0, kDone,
     1, true},
    {"KeepsChangingAndDamagedFailsAfterTheLastRead", OneFileAndACutRecord,
     AndOpenFails(DataGrownAt(5), "AREA.ixb", 5), 100, "Runtime error 100 at 0C07:0034.\r\n", 0, true},
    {"DamagedAndUnchangedFailsAtOnce", OneFileAndACutRecord, AndOpenFails({}, "AREA.ixb", 2), 100,
     "Runtime error 100 at 0C07:0034.\r\n", 0, false},
};

TEST_P(ChangedDuringARead, IsReadAgainUntilItReadsAsItWas) {
  const ChangeCase& c = GetParam();
  Configure({"AREA area.htm /dl/ Area AREA"});
  c.setup(*this);
  WriteWholeFile(dir_ / "www/area.htm", "old area\r\n");
  program_ = InstallProgram(dir_.path(), FaultyProgram());
  const steady_clock::time_point start = steady_clock::now();
  const RunResult run = RunProgram(program_, dir_.path(), c.arguments);
  const auto took = steady_clock::now() - start;
  EXPECT_EQ(run.exitStatus, c.status) << run.out << run.err;
  EXPECT_TRUE(run.out.ends_with(c.tail)) << run.out;
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2) << run.out;
  if (c.status == 0) {
    ExpectWellFormedAreaPage(Page("area.htm"), "AREA", c.entries, 2);
  } else {
    EXPECT_EQ(Page("area.htm"), "old area\r\n");
  }
  for (const std::string& name : dir_.List("www")) EXPECT_FALSE(name.starts_with(".fbpage-")) << name;
  // Four reads wait all three waits, and no more than them and the reads.
  if (c.waitsAll) {
    EXPECT_GE(took, kAllWaits);
    EXPECT_LT(took, std::chrono::seconds(2));
  } else {
    EXPECT_LT(took, kAllWaits);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, ChangedDuringARead, ::testing::ValuesIn(kChangeCases), RowName());

// An area read again gives the newest page and the listing its files once:
// what the read before gave them is taken back, the listing's chunks that
// went out too.
TEST_F(ChangedDuringARead, GivesTheNewestPageAndTheListingItsFilesOnce) {
  Configure({"AREA area.htm /dl/ Area AREA", "STILL still.htm /dl/ Area STILL"});
  std::vector<TestFile> files;
  for (std::uint32_t i = 0; i < 600; ++i) {
    files.push_back({std::string("F").append(std::to_string(i)).append(".ZIP"), "1", "a dated file", {}, false,
                     1700000000u + i});
  }
  Area("AREA", files);
  Area("STILL", {{"OLDER.ZIP", "2", "older", {}, false, 1600000000u}});
  WriteWholeFile(dir_ / "fbpage.ini", "[new]\npage = new.htm\ndays = 0\nmost = 50\n[json]\nfile = files.json\n");
  program_ = InstallProgram(dir_.path(), FaultyProgram());
  const RunResult raced = RunProgram(program_, dir_.path(), {ShrinkArgument("AREA.dat", 1, 601 * 118)});
  ASSERT_EQ(raced.exitStatus, 0) << raced.out << raced.err;
  const std::string listing = Page("files.json"), newest = Page("new.htm"), page = Page("area.htm");
  ASSERT_NE(listing.find("OLDER.ZIP"), std::string::npos);

  // The same base read by a run it did not change under.
  for (const char* name : {"files.json", "new.htm", "area.htm"}) {
    std::filesystem::remove(dir_ / ("www/" + std::string(name)));
  }
  program_ = InstallProgram(dir_.path());
  const RunResult quiet = Run();
  ASSERT_EQ(quiet.exitStatus, 0) << quiet.out << quiet.err;
  EXPECT_EQ(listing, Page("files.json"));
  EXPECT_EQ(newest, Page("new.htm"));
  EXPECT_EQ(page, Page("area.htm"));
}

class BusyBase : public Site {
 protected:
  // Area BUSY, which the BBS changes, and a quiet area STILL after it.
  void ConfigureBoth() {
    Configure({"BUSY busy.htm /dl/ Busy", "STILL still.htm /dl/ Still"});
    Area("STILL", {{"QUIET.TXT", "12", "Never changes", {}}});
  }

  void WriteCurrentBusy() {
    SmbBaseWriter writer(dir_ / "base", "BUSY");
    for (std::size_t i = 0; i < kBusyFiles; ++i) {
      writer.Add({.name = Name(i), .summary = "About " + std::to_string(i), .size = i,
                  .text = i % 3 == 0 ? std::optional<std::string>("Line of " + std::to_string(i) + "\r\n")
                                     : std::nullopt});
    }
    writer.Finish();
  }

  void WriteLegacyBusy() {
    Area("BUSY", NumberedFiles(kBusyFiles, "", [](std::size_t i) {
           return i % 3 == 0 ? std::vector<std::string>{"Line of " + std::to_string(i)} : std::vector<std::string>{};
         }));
  }

  // The pages of the two states, one run each without a race, the base left
  // with the file in it; and how long such a run takes.
  template <typename Toggle>
  void LearnStates(Toggle& toggle) {
    const steady_clock::time_point start = steady_clock::now();
    ExpectCleanRun();
    run_ = std::chrono::duration_cast<microseconds>(steady_clock::now() - start);
    with_ = Page("busy.htm");
    still_ = Page("still.htm");
    toggle.Remove();
    ExpectCleanRun();
    without_ = Page("busy.htm");
    toggle.Add();
    ASSERT_NE(with_, without_);
  }

  void ExpectCleanRun() {
    const RunResult run = Run();
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  }

  // Runs the program again and again, each run racing one change of the
  // BBS made at a moment anywhere within about a run's time from its start.
  void RaceRuns(const std::function<void()>& change) {
    ChangeRacer racer(change, run_ + run_ / 2);
    const CapturePaths capture = MakeCapturePaths();
    int withFile = 0;
    for (int i = 0; i < kRacedRuns; ++i) {
      SCOPED_TRACE("run " + std::to_string(i));
      racer.Go();
      const int pid = StartProgram(program_, dir_.path(), capture.out, capture.err);
      const RunResult run = WaitProgram(pid, capture.out, capture.err);
      racer.AwaitDone();
      EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
      EXPECT_EQ(run.out, std::string(kTitleLine) + "processing area: BUSY .. done!\r\n" +
                             "processing area: STILL .. done!\r\n");
      EXPECT_EQ(run.err, "");
      const std::string page = Page("busy.htm");
      EXPECT_TRUE(page == with_ || page == without_) << page.size() << " bytes, not a state of the base";
      withFile += page == with_;
      EXPECT_EQ(Page("still.htm"), still_);
      if (HasFailure()) return;
    }
    // Both states were published: the changes did fall within the runs.
    EXPECT_GT(withFile, 0);
    EXPECT_LT(withFile, kRacedRuns);
  }

  microseconds run_{0};
  std::string with_, without_, still_;
};

TEST_F(BusyBase, CurrentAreaWhileTheBbsRemovesAndAddsAFile) {
  ConfigureBoth();
  WriteCurrentBusy();
  SmbFileToggle toggle(Base("BUSY"), kBusyFiles / 2);
  LearnStates(toggle);
  if (HasFatalFailure()) return;
  RaceRuns([toggle]() mutable { toggle.Toggle(); });
}

TEST_F(BusyBase, LegacyAreaWhileTheBbsRewritesItsIndex) {
  ConfigureBoth();
  WriteLegacyBusy();
  LegacyFileToggle toggle(Base("BUSY"), kBusyFiles / 2);
  LearnStates(toggle);
  if (HasFatalFailure()) return;
  RaceRuns([toggle]() mutable { toggle.Toggle(); });
}

}  // namespace
}  // namespace fbpage::testing
