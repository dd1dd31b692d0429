// A fault anywhere in a large area of either format ends the run at that
// fault: its status, console and messages, and no page left of the area (an
// old page stays as it was); the same on one processor as on many.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "faulty_program.h"
#include "smb_writer.h"
#include "test_text.h"

namespace fbpage::testing {
namespace {

// The fault tables depend on this count: a row that faults the 3500th or 5000th read needs an area
// large enough to get there, or the run would end with status 0 and the row would fail.
constexpr std::size_t kFiles = 6000;

std::vector<TestFile> Files() {
  return NumberedFiles(kFiles, " <&>", [](std::size_t i) {
    const std::string n = std::to_string(i);
    // One file in three gets no lines, so of the 6000 about 4000 have a text, which leaves room
    // for the 3500th .exb read. The escape ends before "h", which is no hex digit: the text holds
    // Ctrl-A and then "h".
    return i % 3 == 1 ? std::vector<std::string>{} : std::vector<std::string>{"Line of " + n, "and \x01hmore of " + n};
  });
}

struct FaultCase {
  const char* name;
  std::vector<std::string> faults;
  int status;
};

// googletest finds this by argument lookup and shows the row's name in its messages instead of the
// raw bytes of the struct.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class LargeAreaFaults : public Site, public ::testing::WithParamInterface<FaultCase> {
 protected:
  // Runs the site on all the test's processors and on one, under the row's faults.
  void ExpectEndsLikeOneProcessor(std::size_t live) {
    const FaultCase& c = GetParam();
    program_ = InstallProgram(dir_.path(), FaultyProgram());
    const std::string old = "<p>the page of an earlier run</p>\r\n";
    WriteWholeFile(dir_ / "www/area.htm", old);

    const RunResult many = RunProgram(program_, dir_.path(), c.faults);
    // A mismatch here does not stop the test, so the run on one processor still follows and shows
    // whether both went wrong alike.
    EXPECT_EQ(many.exitStatus, c.status) << many.err;
    const std::string page = Page("area.htm");
    if (c.status == 0) {
      ExpectWellFormedAreaPage(page, "AREA", live, 2);
    } else {
      EXPECT_EQ(page, old);
    }

    // A run without a fault has replaced the old page. Putting it back keeps the second run from
    // passing on the page the first one left.
    WriteWholeFile(dir_ / "www/area.htm", old);
    const RunResult one = RunOnOneProcessor(program_, dir_.path(), c.faults);
    EXPECT_EQ(one.exitStatus, many.exitStatus);
    EXPECT_EQ(one.out, many.out);
    EXPECT_EQ(one.err, many.err);
    // Compared as a bool, so that a mismatch does not print two pages of thousands of entries.
    EXPECT_TRUE(Page("area.htm") == page) << "the pages differ";
  }
};

// A fixture of its own for this format: googletest ties rows to the fixture's name, so sharing one
// would run both fault tables over both formats.
class LargeLegacyArea : public LargeAreaFaults {};

// A failed open ends with 5, a failed or short read with 100, a failed write or close with 101.
// The cut leaves 2500 whole records of 118 bytes and 50 bytes of the next, 295,050 in all. Where a
// read and a write are both set to fail, the read's 100 is expected.
const FaultCase kFaultCases[] = {
    {"NoFault", {}, 0},
    {"FirstIndexRead", {FaultArgument("read", "AREA.ixb", 1, EIO)}, 100},
    {"DataRecordInTheMiddle", {FaultArgument("read", "AREA.dat", 3000, EIO)}, 100},
    {"ExbOpen", {FaultArgument("open", "AREA.exb", 1, EIO)}, 5},
    {"FirstExbRead", {FaultArgument("read", "AREA.exb", 1, EIO)}, 100},
    {"LateExbRead", {FaultArgument("read", "AREA.exb", 3500, EIO)}, 100},
    {"FirstPageWrite", {FaultArgument("write", "/area.htm", 1, ENOSPC)}, 101},
    {"LatePageWrite", {FaultArgument("write", "/area.htm", 20, ENOSPC)}, 101},
    {"PageClose", {FaultArgument("close", "/area.htm", 1, EIO)}, 101},
    {"DataCutDuringTheRun", {ShrinkArgument("AREA.dat", 2, 2500 * 118 + 50)}, 100},
    {"ExbReadAndPageWrite",
     {FaultArgument("read", "AREA.exb", 2000, EIO), FaultArgument("write", "/area.htm", 30, ENOSPC)}, 100},
};

TEST_P(LargeLegacyArea, EndLikeARunOnOneProcessor) {
  Configure({"AREA area.htm /dl/ Area AREA"});
  Area("AREA", Files());
  ExpectEndsLikeOneProcessor(kFiles);
}

INSTANTIATE_TEST_SUITE_P(Rows, LargeLegacyArea, ::testing::ValuesIn(kFaultCases), RowName());

// A current-format area, its names in another order than the upload's;
// every other file has a text, and some are deleted.
std::vector<SmbTestFile> CurrentFiles(std::size_t& live) {
  std::vector<SmbTestFile> files;
  live = 0;
  for (std::size_t i = 0; i < kFiles; ++i) {
    const std::string n = std::to_string(i);
    // 7919 and 6000 share no factor, so the names are all different but out of order: file 1 is
    // F101919.ZIP, while file 4 is F101676.ZIP and sorts before it.
    SmbTestFile file{.name = std::string("F").append(std::to_string(100000 + i * 7919 % kFiles)).append(".ZIP"),
                     .summary = std::string("About <").append(n).append(">"),
                     .size = i * 1000 + 7};
    if (i % 2 == 0) file.text = std::string("First line of ").append(n).append("\r\nSecond \x01hline\r\n");
    // Deletes files 5, 982, 1959 and so on to 5867, seven in all, which leaves 5993 live. Three of
    // them are even, so 2997 live files have a text, just enough for the row that faults the
    // 2900th text read.
    file.deleted = i % 977 == 5;
    live += file.deleted ? 0 : 1;
    files.push_back(file);
  }
  return files;
}

class LargeCurrentArea : public LargeAreaFaults {};

const FaultCase kCurrentFaultCases[] = {
    {"NoFault", {}, 0},
    {"FirstIndexRead", {FaultArgument("read", "AREA.sid", 1, EIO)}, 100},
    {"HeaderReadInTheMiddle", {FaultArgument("read", "AREA.shd", 5000, EIO)}, 100},
    {"TextFileOpen", {FaultArgument("open", "AREA.sdt", 1, EIO)}, 5},
    {"FirstTextRead", {FaultArgument("read", "AREA.sdt", 1, EIO)}, 100},
    {"LateTextRead", {FaultArgument("read", "AREA.sdt", 2900, EIO)}, 100},
    {"FirstPageWrite", {FaultArgument("write", "/area.htm", 1, ENOSPC)}, 101},
    {"LatePageWrite", {FaultArgument("write", "/area.htm", 20, ENOSPC)}, 101},
    {"PageClose", {FaultArgument("close", "/area.htm", 1, EIO)}, 101},
    {"TextReadAndPageWrite",
     {FaultArgument("read", "AREA.sdt", 1000, EIO), FaultArgument("write", "/area.htm", 25, ENOSPC)}, 100},
};

TEST_P(LargeCurrentArea, EndLikeARunOnOneProcessor) {
  Configure({"AREA area.htm /dl/ Area AREA"});
  std::size_t live = 0;
  // CurrentFiles sets the live count here, in a statement of its own, before the next one passes
  // it on by value.
  WriteSmbBase(dir_ / "base", "AREA", BuildSmbBase(CurrentFiles(live)));
  ExpectEndsLikeOneProcessor(live);
}

INSTANTIATE_TEST_SUITE_P(Rows, LargeCurrentArea, ::testing::ValuesIn(kCurrentFaultCases), RowName());

}  // namespace
}  // namespace fbpage::testing
