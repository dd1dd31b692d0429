// Runs stopped in the middle of an area and then interrupted: a break (SIGINT)
// takes effect at the next console output, SIGTERM and SIGHUP at once. Either
// way the run ends with 255, pages finished before stay published, the rest
// keep their old bytes, and no temporary file is left. The test build of the
// program stops itself at the second area's first page write, so the run is
// caught there however busy the machine.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "e2e_fixture.h"
#include "faulty_program.h"

namespace fbpage::testing {
namespace {

const std::vector<std::string> kAreas = {"A1", "A2", "A3", "A4"};

class Interrupted : public Site {
 protected:
  // Four areas whose pages are each written in several pieces.
  static FileBaseBytes Files(int count) {
    std::vector<TestFile> files;
    for (int i = 0; i < count; ++i) {
      std::string name = std::to_string(i);
      name.insert(0, 1, 'F');
      name.append(".TXT");
      files.push_back({name, "12345", "a file", {}});
    }
    return BuildFileBase(files);
  }

  void SetUp() override {
    const FileBaseBytes bytes = Files(2000);
    const FileBaseBytes second = Files(3000);
    std::vector<std::string> lines;
    for (const std::string& code : kAreas) {
      WriteFileBase(dir_ / "base", code, code == kAreas[1] ? second : bytes);
      lines.push_back(code + " " + code + ".htm /dl/ Area " + code);
    }
    Configure(lines);
    const RunResult complete = Run();
    ASSERT_EQ(complete.exitStatus, 0) << complete.err;
    for (const std::string& code : kAreas) finished_.push_back(Page(code + ".htm"));
    WriteOld();
    program_ = InstallProgram(dir_.path(), FaultyProgram());
  }

  void WriteOld() {
    WriteWholeFile(dir_ / "www/index.htm", "old index\r\n");
    for (const std::string& code : kAreas) WriteWholeFile(dir_ / ("www/" + code + ".htm"), "old " + code + "\r\n");
  }

  // Starts the run, which stops itself while the second area's page is
  // being written; returns the console text shown up to then.
  std::string StartAndStopInSecondArea() {
    const CapturePaths paths = MakeCapturePaths();
    outPath_ = paths.out;
    errPath_ = paths.err;
    pid_ = StartProgram(program_, dir_.path(), outPath_, errPath_, {PauseArgument("write", "/A2.htm", 1)});
    int status = 0;
    if (::waitpid(pid_, &status, WUNTRACED) != pid_ || !WIFSTOPPED(status)) {
      ADD_FAILURE() << "the run ended without coming to its stop";
      pid_ = -1;
      return {};
    }
    const std::string shown = ReadWholeFile(outPath_);
    EXPECT_EQ(shown, std::string(kTitleLine) + "processing area: A1 .. done!\r\nprocessing area: A2");
    return shown;
  }

  RunResult Deliver(int signal) {
    ::kill(pid_, signal);
    ::kill(pid_, SIGCONT);
    return WaitProgram(pid_, outPath_, errPath_);
  }

  void ExpectPages(std::size_t finishedAreas) {
    EXPECT_EQ(Page("index.htm"), "old index\r\n");
    for (std::size_t i = 0; i < kAreas.size(); ++i) {
      const std::string page = Page(kAreas[i] + ".htm");
      if (i < finishedAreas) {
        EXPECT_TRUE(page == finished_[i]) << kAreas[i] << " is not the finished page";
      } else {
        EXPECT_EQ(page, "old " + kAreas[i] + "\r\n");
      }
    }
    EXPECT_EQ(dir_.List("www"), (std::vector<std::string>{"A1.htm", "A2.htm", "A3.htm", "A4.htm", "index.htm"}));
  }

  std::vector<std::string> finished_;
  std::string outPath_;
  std::string errPath_;
  int pid_ = -1;
};

TEST_F(Interrupted, BreakEndsAtTheNextConsoleOutputWithCaretC) {
  const std::string shown = StartAndStopInSecondArea();
  ASSERT_GT(pid_, 0);
  const RunResult run = Deliver(SIGINT);
  EXPECT_EQ(run.exitStatus, 255);
  // The second area's page is finished before its console line ends.
  EXPECT_EQ(run.out, shown + " .. done!\r\n^C\r\n");
  EXPECT_EQ(run.err, "");
  ExpectPages(2);
}

TEST_F(Interrupted, TerminationEndsAtOnceWithoutAWord) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    WriteOld();
    const std::string shown = StartAndStopInSecondArea();
    ASSERT_GT(pid_, 0);
    const RunResult run = Deliver(signal);
    EXPECT_EQ(run.exitStatus, 255);
    EXPECT_EQ(run.out, shown);
    EXPECT_EQ(run.err, "");
    ExpectPages(1);
  }
}

}  // namespace
}  // namespace fbpage::testing
