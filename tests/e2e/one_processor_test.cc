// A run gives the same pages and console on one processor as on all the
// processors it may use, over large areas and an entry of the largest size.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "smb_writer.h"

namespace fbpage::testing {
namespace {

class OneProcessor : public Site {};

TEST_F(OneProcessor, GivesThePagesOfARunOnMany) {
  std::vector<TestFile> legacy;
  for (int i = 0; i < 3000; ++i) {
    TestFile file{"F" + std::to_string(i) + ".ZIP", std::to_string(i * 37), "About " + std::to_string(i) + " & co", {}};
    if (i % 3 == 0) file.extended = {"First line of " + std::to_string(i), std::string(200, 'x'), "<last>"};
    legacy.push_back(file);
  }
  Area("OLD", legacy);
  std::vector<SmbTestFile> current;
  for (std::size_t i = 0; i < 400; ++i) {
    SmbTestFile file{.name = "C" + std::to_string(i) + ".ZIP", .summary = "Current " + std::to_string(i), .size = i};
    if (i % 2 == 0) file.text = "One\r\nTwo \x01hlines\r\n";
    if (i == 150) file.text = std::string(70000, 't');  // the largest entry: 64 KiB of text
    current.push_back(file);
  }
  WriteSmbBase(dir_ / "base", "NEW", BuildSmbBase(current));
  Configure({"OLD old.htm /dl/ Area OLD", "NEW new.htm /dl/ Area NEW"});

  const RunResult many = Run();
  ASSERT_EQ(many.exitStatus, 0) << many.err;
  const std::string oldPage = Page("old.htm"), newPage = Page("new.htm");
  ExpectWellFormedAreaPage(oldPage, "OLD", legacy.size(), 3);
  ExpectWellFormedAreaPage(newPage, "NEW", current.size(), 2);

  std::filesystem::remove(dir_ / "www/old.htm");
  std::filesystem::remove(dir_ / "www/new.htm");
  const RunResult one = RunOnOneProcessor(program_, dir_.path());
  ASSERT_EQ(one.exitStatus, 0) << one.err;
  EXPECT_EQ(one.out, many.out);
  EXPECT_TRUE(Page("old.htm") == oldPage) << "the legacy pages differ";
  EXPECT_TRUE(Page("new.htm") == newPage) << "the current pages differ";
}

}  // namespace
}  // namespace fbpage::testing
