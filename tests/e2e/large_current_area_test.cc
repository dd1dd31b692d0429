// A current-format area of more than one batch is first copied to scratch
// files, each file to the group of its batch; where no scratch file can be
// made, each batch reads the base's files for itself. The page is the same
// either way, a damaged file fails at its place either way, and nothing is
// left of the scratch files.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "smb_writer.h"
#include "test_text.h"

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

  // The area of `bytes`, with `live` files, copied and read without a copy:
  // the same well-formed page both ways, and nothing left of the copy.
  void ExpectTheSamePageWithOrWithoutAScratchFile(const SmbBaseBytes& bytes, std::size_t live) {
    WriteSmbBase(dir_ / "base", "AREA", bytes);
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
};

// Three batches of files, their names in another order than the upload's,
// some with texts too long for a batch to hold them all; `live` counts those
// not deleted.
std::vector<SmbTestFile> LargeFiles(std::size_t& live) {
  constexpr std::size_t kFiles = 9500;  // three batches
  std::vector<SmbTestFile> files;
  live = 0;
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
    // Long texts, more than a batch holds for its share of a copy's group:
    // some of their files are read at their place.
    if (i % 40 == 6) file.text = std::string(20000, 'u').append(" end");
    if (i % 1500 == 8) file.summary.reset();
    file.deleted = i % 977 == 5;
    live += file.deleted ? 0 : 1;
    files.push_back(file);
  }
  return files;
}

TEST_F(LargeCurrentArea, GivesTheSamePageWithOrWithoutAScratchFile) {
  std::size_t live = 0;
  const SmbBaseBytes bytes = BuildSmbBase(LargeFiles(live));
  ExpectTheSamePageWithOrWithoutAScratchFile(bytes, live);
}

// Records numbered 0 are passed over, here and there in the index: the
// copy finds every other file's place all the same.
TEST_F(LargeCurrentArea, PassesOverRecordsNumberedZeroWithOrWithoutAScratchFile) {
  std::size_t live = 0;
  SmbBaseBytes bytes = BuildSmbBase(LargeFiles(live));
  const std::size_t zeroed[] = {0, 1, 2, 4000, 4001, 9000, bytes.sid.size() / 128 - 1};
  for (const std::size_t record : zeroed) Put32(bytes.sid, record * 128 + 12, 0);
  ExpectTheSamePageWithOrWithoutAScratchFile(bytes, live - std::size(zeroed));
}

// A base damaged at one file fails there, with the same status and reason,
// whether its files were copied first or not.
struct DamageCase {
  const char* name;
  std::function<void(SmbBaseBytes&)> damage;
  const char* reason;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

std::uint32_t HeaderOffsetOf(const SmbBaseBytes& bytes, std::size_t record) {
  std::uint32_t offset = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    offset |= std::uint32_t{static_cast<unsigned char>(bytes.sid[record * 128 + 8 + i])} << (8 * i);
  }
  return offset;
}

class DamagedLargeArea : public LargeCurrentArea, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedLargeArea, FailsAtTheSameFileWithOrWithoutAScratchFile) {
  std::size_t live = 0;
  SmbBaseBytes bytes = BuildSmbBase(LargeFiles(live));
  GetParam().damage(bytes);
  WriteSmbBase(dir_ / "base", "AREA", bytes);
  Configure({"AREA area.htm /dl/ Area AREA"});
  dir_.MakeDir("scratch");
  WriteWholeFile(dir_ / "plain", "no directory\n");

  const RunResult copied = RunWithScratchIn(dir_ / "scratch");
  const RunResult swept = RunWithScratchIn(dir_ / "plain");
  EXPECT_EQ(copied.exitStatus, 100);
  EXPECT_EQ(swept.exitStatus, 100);
  EXPECT_EQ(copied.err, swept.err);
  EXPECT_NE(copied.err.find(GetParam().reason), std::string::npos) << copied.err;
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedLargeArea,
    ::testing::Values(
        DamageCase{"HeaderWithoutItsId", [](SmbBaseBytes& b) { b.shd[HeaderOffsetOf(b, 5000)] = 'X'; }, "no file header"},
        DamageCase{"HeaderOfAnotherType", [](SmbBaseBytes& b) { Put16(b.shd, HeaderOffsetOf(b, 6000) + 4, 0); },
                   "the header is not a file's"},
        DamageCase{"HeaderBeforeTheFirst", [](SmbBaseBytes& b) { Put32(b.sid, 3000 * 128 + 8, 31); },
                   "a file header before the first header"},
        DamageCase{"HeaderPastTheEnd",
                   [](SmbBaseBytes& b) { Put32(b.sid, 4000 * 128 + 8, static_cast<std::uint32_t>(b.shd.size())); },
                   "a file header past the end of the file"},
        DamageCase{"TextsCut", [](SmbBaseBytes& b) { b.sdt.resize(b.sdt.size() / 2); },
                   "a data field runs past the end of the file"}),
    RowName());

}  // namespace
}  // namespace fbpage::testing
