// A directory sorted by name keeps its .exb blocks in another order than
// its index: the page is the one the same files give with their blocks in
// index order, on many processors or one, and a block read made to fail
// still fails at its own file.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "faulty_program.h"

namespace fbpage::testing {
namespace {

constexpr std::size_t kFiles = 3000;

// Every other file described, each description its own, some of them
// filling their block or holding a display code.
std::vector<TestFile> Files() {
  return NumberedFiles(kFiles, "", [](std::size_t i) {
    const std::string n = std::to_string(i);
    if (i % 500 == 10) return std::vector<std::string>{std::string(510, 'f')};
    if (i % 2 == 0) return std::vector<std::string>{"Block of " + n, "second \x01hline of " + n};
    return std::vector<std::string>{};
  });
}

class ShuffledBlocks : public Site {};

TEST_F(ShuffledBlocks, GiveThePageOfBlocksInIndexOrder) {
  Configure({"AREA area.htm /dl/ Area AREA"});
  Area("AREA", Files());
  ASSERT_EQ(Run().exitStatus, 0);
  const std::string inOrder = Page("area.htm");
  ExpectWellFormedAreaPage(inOrder, "AREA", kFiles, 2);

  std::filesystem::remove(dir_ / "www/area.htm");
  WriteFileBase(dir_ / "base", "AREA", BuildFileBaseInSlots(Files(), ShuffledSlots(kFiles)));
  const RunResult many = Run();
  ASSERT_EQ(many.exitStatus, 0) << many.err;
  EXPECT_TRUE(Page("area.htm") == inOrder) << "the pages differ";

  std::filesystem::remove(dir_ / "www/area.htm");
  const RunResult one = RunOnOneProcessor(program_, dir_.path());
  ASSERT_EQ(one.exitStatus, 0) << one.err;
  EXPECT_TRUE(Page("area.htm") == inOrder) << "the pages differ on one processor";
}

TEST_F(ShuffledBlocks, AReadMadeToFailFailsAtItsFile) {
  Configure({"AREA area.htm /dl/ Area AREA"});
  WriteFileBase(dir_ / "base", "AREA", BuildFileBaseInSlots(Files(), ShuffledSlots(kFiles)));
  program_ = InstallProgram(dir_.path(), FaultyProgram());
  const RunResult run = RunProgram(program_, dir_.path(), {FaultArgument("read", "AREA.exb", 700, EIO)});
  EXPECT_EQ(run.exitStatus, 100) << run.err;
  EXPECT_TRUE(run.out.ends_with("Runtime error 100 at 0C4A:0066.\r\n")) << run.out;
  EXPECT_TRUE(run.err.ends_with("/base/AREA.exb: Input/output error\n")) << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "www/area.htm"));
}

}  // namespace
}  // namespace fbpage::testing
