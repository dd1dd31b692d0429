// How a run reaches its inputs: each file of an area opened once, the .exb
// only when a described file needs it, and no system call per file.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "faulty_program.h"
#include "filebase/legacy/file_entry.h"
#include "platform/read_window.h"
#include "system_calls.h"
#include "test_text.h"

namespace fbpage::testing {
namespace {

const TestFile kPlain{"PLAIN.TXT", "10", "plain", {}};
const TestFile kDescribed{"TOOLS.ZIP", "99", "", {"Line one"}};

struct OpenCase {
  const char* name;
  std::vector<TestFile> files;
  int failingOpen;  // the open of AREA.exb made to fail
  int status;
  std::string tail;  // the end of standard output
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class ExtendedOpens : public Site, public ::testing::WithParamInterface<OpenCase> {};

const OpenCase kOpenCases[] = {
    {"NoDescribedFileNeverOpensIt", {kPlain, kPlain, kPlain}, 1, 0, " .. done!\r\n"},
    {"ManyDescribedFilesOpenItOnce", {kDescribed, kPlain, kDescribed, kDescribed}, 2, 0, " .. done!\r\n"},
    {"TheFirstDescribedFileOpensIt", {kPlain, kPlain, kDescribed}, 1, 5, "Runtime error 005 at 0C4A:0019.\r\n"},
};

TEST_P(ExtendedOpens, AtTheFirstDescribedFileAndOnlyThen) {
  const OpenCase& c = GetParam();
  Configure({"AREA area.htm /dl/ Area"});
  Area("AREA", c.files);
  program_ = InstallProgram(dir_.path(), FaultyProgram());
  const RunResult run = RunProgram(program_, dir_.path(), {FaultArgument("open", "AREA.exb", c.failingOpen, EIO)});
  EXPECT_EQ(run.exitStatus, c.status) << run.err;
  EXPECT_TRUE(run.out.ends_with(c.tail)) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Rows, ExtendedOpens, ::testing::ValuesIn(kOpenCases), RowName());

// Files half of them described, each description in its own block.
std::vector<TestFile> HalfDescribed(std::size_t count) {
  std::vector<TestFile> files;
  for (std::size_t i = 0; i < count; ++i) files.push_back(i % 2 == 0 ? kPlain : kDescribed);
  return files;
}

std::size_t Windows(std::size_t bytes, std::size_t window) { return (bytes + window - 1) / window; }

class InputCalls : public Site {
 protected:
  // The system calls of a run over one area of `count` files, but its
  // writes, with no page of an earlier run to replace.
  long CallsForArea(std::size_t count) {
    std::filesystem::remove(dir_ / "www/index.htm");
    std::filesystem::remove(dir_ / "www/area.htm");
    Configure({"AREA area.htm /dl/ Area"});
    Area("AREA", HalfDescribed(count));
    const TracedRun traced = CountSystemCalls(program_, dir_.path());
    EXPECT_EQ(traced.run.exitStatus, 0) << traced.run.err;
    EXPECT_TRUE(traced.run.out.ends_with(" .. done!\r\n")) << traced.run.out;
    return traced.calls - traced.writes;
  }
};

TEST_F(InputCalls, DoNotGrowWithTheFilesOfAnArea) {
  // Both areas' inputs fit in one read each.
  const long few = CallsForArea(50);
  const long more = CallsForArea(200);
  EXPECT_EQ(more, few);
}

TEST_F(InputCalls, GrowOnlyWithTheWindowsOfInputRead) {
  const long few = CallsForArea(50);
  constexpr std::size_t kFiles = 3000;
  const long many = CallsForArea(kFiles);
  const FileBaseBytes bytes = BuildFileBase(HalfDescribed(kFiles));
  const std::size_t windows = Windows(bytes.ixb.size(), IndexFile::kBufferRecords * IndexLayout::kSize) +
                              Windows(bytes.dat.size(), platform::ReadWindow::kSize) +
                              Windows(bytes.exb.size(), platform::ReadWindow::kSize);
  // A window is one read, and at most one more where a file's end is seen.
  EXPECT_LE(many, few + static_cast<long>(2 * windows)) << windows << " windows";
  EXPECT_GE(many, few);
}

}  // namespace
}  // namespace fbpage::testing
