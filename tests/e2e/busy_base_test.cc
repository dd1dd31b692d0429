// Runs while the BBS changes a base under them: the BBS removes a file and
// adds it back, step by step as its own code does, from a process of its own
// racing each run. Every run ends well, shows each area's line once and
// publishes each page from one state of its base; the area after the busy
// one is published too.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "busy_bbs.h"
#include "e2e_fixture.h"
#include "smb_writer.h"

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
