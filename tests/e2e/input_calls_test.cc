// How a run reaches its inputs: each file of an area opened once, the .exb
// only when a described file needs it, and no system call per file, also
// where the index is in another order than the data records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "faulty_program.h"
#include "filebase/legacy/file_entry.h"
#include "smb_writer.h"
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

// The most a run may spend on a stretch of this many bytes of input is one
// read and one more where the file's end is seen: no call per file.
constexpr std::size_t kStretch = 128 * 1024;

class InputCalls : public Site {
 protected:
  // The calls on files of a run over one area of `count` files but its
  // writes and closes, with no page of an earlier run to replace.
  long CallsForArea(std::size_t count) { return CallsFor(BuildFileBase(HalfDescribed(count))); }

  long CallsFor(const FileBaseBytes& bytes) {
    Prepare();
    WriteFileBase(dir_ / "base", "AREA", bytes);
    return Count();
  }
  long CallsFor(const SmbBaseBytes& bytes) {
    Prepare();
    WriteSmbBase(dir_ / "base", "AREA", bytes);
    return Count();
  }

 private:
  void Prepare() {
    std::filesystem::remove(dir_ / "www/index.htm");
    std::filesystem::remove(dir_ / "www/area.htm");
    Configure({"AREA area.htm /dl/ Area"});
  }
  long Count() {
    const TracedRun traced = CountSystemCalls(program_, dir_.path());
    EXPECT_EQ(traced.run.exitStatus, 0) << traced.run.err;
    EXPECT_TRUE(traced.run.out.ends_with(" .. done!\r\n")) << traced.run.out;
    return traced.fileCalls;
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
                              Windows(bytes.dat.size(), kStretch) +
                              Windows(bytes.exb.size(), kStretch);
  // A window is one read, and at most one more where a file's end is seen.
  EXPECT_LE(many, few + static_cast<long>(2 * windows)) << windows << " windows";
  EXPECT_GE(many, few);
}

TEST_F(InputCalls, DoNotGrowWithTheFilesOfAnAreaInAnotherOrderThanItsRecords) {
  // The .exb's blocks follow the data records, and one out of order is still
  // a read of its own: the files are plain.
  const auto shuffled = [](std::size_t count) {
    return BuildFileBaseInSlots(std::vector<TestFile>(count, kPlain), ShuffledSlots(count));
  };
  const long few = CallsFor(shuffled(50));
  constexpr std::size_t kFiles = 3000;
  const long many = CallsFor(shuffled(kFiles));
  const std::size_t windows = Windows(kFiles * IndexLayout::kSize, IndexFile::kBufferRecords * IndexLayout::kSize) +
                              Windows(kFiles * DataLayout::kSize, kStretch);
  EXPECT_LE(many, few + static_cast<long>(2 * windows)) << windows << " windows";
  EXPECT_GE(many, few);
}

// A data record that is not there, in the middle of an area whose records
// lie out of the index's order: the run reaches it in index order,
// so the entries before it are written first, as when each record is read
// on its own. A page write made to fail shows whether they were.
struct MiddleCase {
  const char* name;
  std::size_t missingAt;  // the index position of the file whose record is cut off
  bool failPageWrite;     // the page's first write fails
  bool duringTheRun;      // the .dat is cut just before its first read, else before the run
  int status;
  std::string tail;
};

void PrintTo(const MiddleCase& c, std::ostream* os) { *os << c.name; }

class MissingRecord : public Site, public ::testing::WithParamInterface<MiddleCase> {};

constexpr std::size_t kMiddleFiles = 2000;
const char kReadFault[] = "Runtime error 100 at 0C07:0081.\r\n";
const char kWriteFault[] = "Runtime error 101 at 0B3E:0141.\r\n";

const MiddleCase kMiddleCases[] = {
    // More than a chunk of the page comes before the file: the write is first.
    {"LateFileAfterAWrite", 1500, true, false, 101, kWriteFault},
    {"LateFile", 1500, false, false, 100, kReadFault},
    {"LateFileCutDuringTheRun", 1500, false, true, 100, kReadFault},
    {"LateFileCutDuringTheRunAfterAWrite", 1500, true, true, 101, kWriteFault},
    // Nothing comes before the first file: the read is first.
    {"FirstFile", 0, true, false, 100, kReadFault},
};

TEST_P(MissingRecord, ShowsAtItsPlaceInIndexOrder) {
  const MiddleCase& c = GetParam();
  Configure({"AREA area.htm /dl/ Area"});
  std::vector<std::size_t> slots = ShuffledSlots(kMiddleFiles);
  // The file at missingAt gets the last slot, which the cut takes away.
  const std::size_t last =
      static_cast<std::size_t>(std::find(slots.begin(), slots.end(), kMiddleFiles - 1) - slots.begin());
  std::swap(slots[last], slots[c.missingAt]);
  FileBaseBytes bytes = BuildFileBaseInSlots(
      std::vector<TestFile>(kMiddleFiles, TestFile{"FILE.TXT", "1", std::string(58, 'd'), {}}), slots);
  const std::size_t cut = (kMiddleFiles - 1) * DataLayout::kSize + 50;
  std::vector<std::string> arguments;
  if (c.duringTheRun) {
    arguments.push_back(ShrinkArgument("AREA.dat", 1, static_cast<long>(cut)));
  } else {
    bytes.dat.resize(cut);
  }
  WriteFileBase(dir_ / "base", "AREA", bytes);
  if (c.failPageWrite) arguments.push_back(FaultArgument("write", "/area.htm", 1, ENOSPC));
  program_ = InstallProgram(dir_.path(), FaultyProgram());
  const RunResult run = RunProgram(program_, dir_.path(), arguments);
  EXPECT_EQ(run.exitStatus, c.status) << run.err;
  EXPECT_TRUE(run.out.ends_with("processing area: AREA" + c.tail)) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Rows, MissingRecord, ::testing::ValuesIn(kMiddleCases), RowName());

// A current-format area whose index names are in another order than its
// headers were written in: file i of the upload is named after its place in
// a fixed shuffle, so the page lists the headers (and texts) out of file
// order. With `described` every other file has a text.
SmbBaseBytes CurrentInAnotherOrder(std::size_t count, const std::string& summary, bool described = false) {
  const std::vector<std::size_t> places = ShuffledSlots(count);
  std::vector<SmbTestFile> files;
  for (std::size_t i = 0; i < count; ++i) {
    std::string name = std::to_string(100000 + places[i]).substr(1) + ".TXT";
    files.push_back({.name = name, .summary = summary, .size = i + 1});
    if (described && i % 2 == 0) files.back().text = "Line one of " + name + "\r\n";
  }
  return BuildSmbBase(files);
}

TEST_F(InputCalls, DoNotGrowWithTheFilesOfACurrentAreaInAnotherOrderThanItsHeaders) {

  // Both areas' index records, headers and texts fit in one read each.
  const long few = CallsFor(CurrentInAnotherOrder(50, "plain", true));
  const long more = CallsFor(CurrentInAnotherOrder(400, "plain", true));
  EXPECT_EQ(more, few);
}

// A header in the middle of a current-format area listed out of its file
// order, damaged or failing to read: the run reaches it in the page's order,
// so the entries before it are written first, as when each header is read
// on its own. A page write made to fail shows whether they were.
struct CurrentMiddleCase {
  const char* name;
  std::size_t damagedAt;  // the page position of the file whose header is damaged or fails
  bool badId;             // its header's id is spoilt, else its fixed part's read fails
  bool failPageWrite;     // the page's first write fails
  int status;
  std::string tail;
  std::size_t files = kMiddleFiles;
};

void PrintTo(const CurrentMiddleCase& c, std::ostream* os) { *os << c.name; }

class CurrentMiddleHeader : public Site, public ::testing::WithParamInterface<CurrentMiddleCase> {};

const char kHeaderFault[] = "Runtime error 100 at 0D5C:0058.\r\n";

const CurrentMiddleCase kCurrentMiddleCases[] = {
    {"LateDamagedAfterAWrite", 1500, true, true, 101, kWriteFault},
    {"LateDamaged", 1500, true, false, 100, kHeaderFault},
    {"LateReadFailsAfterAWrite", 1500, false, true, 101, kWriteFault},
    {"LateReadFails", 1500, false, false, 100, kHeaderFault},
    {"FirstDamaged", 0, true, true, 100, kHeaderFault},
    // Late in a larger area.
    {"ScatteredLateDamagedAfterAWrite", 9000, true, true, 101, kWriteFault, 10000},
    {"ScatteredLateDamaged", 9000, true, false, 100, kHeaderFault, 10000},
    {"ScatteredLateReadFails", 9000, false, false, 100, kHeaderFault, 10000},
};

TEST_P(CurrentMiddleHeader, ShowsAtItsPlaceInPageOrder) {
  const CurrentMiddleCase& c = GetParam();
  Configure({"AREA area.htm /dl/ Area"});
  SmbBaseBytes bytes = CurrentInAnotherOrder(c.files, std::string(58, 'd'));
  // The file at page position damagedAt is the upload's file whose name is its place.
  const std::vector<std::size_t> places = ShuffledSlots(c.files);
  const std::size_t upload =
      static_cast<std::size_t>(std::find(places.begin(), places.end(), c.damagedAt) - places.begin());
  const std::size_t at = kSmbFirstHeader + upload * kSmbBlock;
  std::vector<std::string> arguments;
  if (c.badId) {
    bytes.shd[at] = 'M';
  } else {
    // The base header's read, then two reads for each header before it.
    arguments.push_back(FaultArgument("read", "AREA.shd", static_cast<int>(2 + 2 * c.damagedAt), EIO));
  }
  WriteSmbBase(dir_ / "base", "AREA", bytes);
  if (c.failPageWrite) arguments.push_back(FaultArgument("write", "/area.htm", 1, ENOSPC));
  program_ = InstallProgram(dir_.path(), FaultyProgram());
  const RunResult run = RunProgram(program_, dir_.path(), arguments);
  EXPECT_EQ(run.exitStatus, c.status) << run.err;
  EXPECT_TRUE(run.out.ends_with("processing area: AREA" + c.tail)) << run.out;
  if (!c.failPageWrite) {
    const std::string reason = c.badId ? "no file header at offset " + std::to_string(at) : "Input/output error";
    EXPECT_TRUE(run.err.ends_with("/base/AREA.shd: " + reason + "\n")) << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, CurrentMiddleHeader, ::testing::ValuesIn(kCurrentMiddleCases), RowName());

}  // namespace
}  // namespace fbpage::testing
