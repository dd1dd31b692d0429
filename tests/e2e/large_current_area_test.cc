// A current-format area of more than one batch is first copied to a scratch
// file, each file to the group of its batch; where no scratch file can be
// made, each batch reads the base's files for itself. The page is the same
// either way, and nothing is left of the scratch file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "smb_writer.h"

namespace fbpage::testing {
namespace {

class LargeCurrentArea : public Site {
 protected:
  RunResult RunWithScratchIn(const std::string& directory) {
    const std::string out = dir_ / "out.txt", err = dir_ / "err.txt";
    StartOptions options;
    options.environment = {{"TMPDIR", directory}};
    return WaitProgram(StartProgram(program_, dir_.path(), out, err, {}, options), out, err);
  }
};

TEST_F(LargeCurrentArea, GivesTheSamePageWithOrWithoutAScratchFile) {
  constexpr std::size_t kFiles = 9500;  // three batches
  std::vector<SmbTestFile> files;
  std::size_t live = 0;
  for (std::size_t i = 0; i < kFiles; ++i) {
    // Names in another order than the upload's: 7919 and kFiles have no common factor.
    std::string name = std::to_string(100000 + i * 7919 % kFiles);  // "1" and five digits
    name[0] = 'F';
    name.append(".ZIP");
    std::string summary = "About " + std::to_string(i);
    if (i % 7 == 0) summary.append(" & <more>");
    SmbTestFile file{.name = name, .summary = summary, .size = i * 1000 + 7};
    if (i % 2 == 0) file.text = std::string("First line of ").append(name).append("\r\nSecond \x01hline\r\n");
    if (i % 1000 == 4) file.text = std::string(70000, 't');  // cut at 64 KiB
    if (i % 1500 == 8) file.summary.reset();
    file.deleted = i % 977 == 5;
    live += file.deleted ? 0 : 1;
    files.push_back(file);
  }
  WriteSmbBase(dir_ / "base", "AREA", BuildSmbBase(files));
  Configure({"AREA area.htm /dl/ Area AREA"});
  dir_.MakeDir("scratch");
  WriteWholeFile(dir_ / "plain", "no directory\n");

  const RunResult copied = RunWithScratchIn(dir_ / "scratch");
  ASSERT_EQ(copied.exitStatus, 0) << copied.err;
  const std::string page = Page("area.htm");
  ExpectWellFormedAreaPage(page, "AREA", live, 2);
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "scratch"));

  std::filesystem::remove(dir_ / "www/area.htm");
  const RunResult swept = RunWithScratchIn(dir_ / "plain");
  ASSERT_EQ(swept.exitStatus, 0) << swept.err;
  EXPECT_TRUE(Page("area.htm") == page) << "the pages differ";
}

}  // namespace
}  // namespace fbpage::testing
