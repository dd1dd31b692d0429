/*
 * Checks how the outcome of an I/O step becomes a Failure and how that becomes text for the user.
 * Check joins a place, a status and a file name; RuntimeErrorLine then prints the error number
 * with the place's address pair, and ReasonLine names the operation, the file and the cause.
 * Further tests cover the macro that passes the first failure up to the caller, and the failure
 * that stands for a break. The last test compares the place table with the manual page, whose path
 * the build must define.
 */
#include "platform/failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "test_text.h"

#ifndef FBPAGE_MANUAL_PAGE
#error "FBPAGE_MANUAL_PAGE must name the configured manual page"
#endif

namespace fbpage::platform {
namespace {

using namespace std::string_literals;

struct LineCase {
  const char* name;
  Place place;
  int error;
  std::string line;
};

class RuntimeErrorLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(RuntimeErrorLineTest, ThreeDigitsAndThePlacesPair) {
  const LineCase& c = GetParam();
  // The file name and the errno are fixed because neither shows in this line.
  EXPECT_EQ(RuntimeErrorLine(Check(c.place, IoStatus{c.error, 0}, "x")), c.line);
}

// The number is decimal and padded to three digits, the pair is hexadecimal and padded to four on
// each side, so error 2 gives "002 at 0C4A:0019". The line ends in CR LF.
INSTANTIATE_TEST_SUITE_P(Rows, RuntimeErrorLineTest,
                         ::testing::Values(LineCase{"file_not_found", Place::kOpenExtendedFile, 2,
                                                    "Runtime error 002 at 0C4A:0019.\r\n"},
                                           LineCase{"access_denied", Place::kCreateIndexPage, 5,
                                                    "Runtime error 005 at 0A12:0112.\r\n"},
                                           LineCase{"short_read", Place::kReadDataRecord, 100,
                                                    "Runtime error 100 at 0C07:0081.\r\n"},
                                           LineCase{"short_write", Place::kWriteAreaEntry, 101,
                                                    "Runtime error 101 at 0B3E:0141.\r\n"}),
                         testing::RowName());

TEST(CheckTest, ABreakIsAFailureWithoutAPlace) {
  const Failure failure = Interrupted();
  EXPECT_TRUE(failure.failed());
  EXPECT_TRUE(failure.interrupted());
  EXPECT_EQ(failure.status.error, 255);
  // An ordinary error such as 100 fails without counting as a break.
  EXPECT_FALSE(Check(Place::kReadConfigLine, IoStatus{100, 0}, "f").interrupted());
}

// Two steps in a row: the first that fails ends the caller, the second never runs.
Failure TwoSteps(IoStatus first, IoStatus second, int& stepsRun) {
  // The outer parentheses keep the comma expression a single macro argument. The count rises
  // before the check, so it includes the failing step, and it would come out too high if the macro
  // evaluated its argument twice.
  FBPAGE_RETURN_IF_FAILED((++stepsRun, Check(Place::kReadConfigHeader, first, "first")));
  FBPAGE_RETURN_IF_FAILED((++stepsRun, Check(Place::kReadConfigLine, second, "second")));
  return {};
}

TEST(CheckTest, TheFirstFailedStepEndsTheCaller) {
  int stepsRun = 0;
  EXPECT_FALSE(TwoSteps({}, {}, stepsRun).failed());
  EXPECT_EQ(stepsRun, 2);
  stepsRun = 0;
  // Both statuses are failures, so the place and name below prove that the first one is returned.
  const Failure failure = TwoSteps(IoStatus{5, EACCES}, IoStatus{100, 0}, stepsRun);
  EXPECT_EQ(failure.place, Place::kReadConfigHeader);
  EXPECT_EQ(failure.fileName, "first");
  EXPECT_EQ(stepsRun, 1);
}

TEST(CheckTest, NoFailureWhenTheOperationSucceeded) {
  EXPECT_FALSE(Check(Place::kReadConfigLine, IoStatus{}, "fbpage.cfg").failed());
}

TEST(CheckTest, FailureKeepsThePlaceTheStatusAndTheNameBeforeANul) {
  // The s suffix keeps the NUL and "junk" in the string; a plain literal would be cut at the NUL
  // before Check saw it.
  const Failure failure = Check(Place::kOpenDataFile, IoStatus{2, ENOENT}, "/bbs/UP.dat\0junk"s);
  ASSERT_TRUE(failure.failed());
  EXPECT_EQ(failure.place, Place::kOpenDataFile);
  EXPECT_EQ(failure.status.error, 2);
  EXPECT_EQ(failure.fileName, "/bbs/UP.dat");
}

struct ReasonCase {
  const char* name;
  Place place;
  IoStatus status;
  std::string file;
  std::string want;
};

class ReasonLineTest : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(ReasonLineTest, NamesTheOperationTheFileAndTheReason) {
  const ReasonCase& c = GetParam();
  EXPECT_EQ(ReasonLine(Check(c.place, c.status, c.file)), c.want);
}

// A nonzero errno supplies the reason, so the close row with error 100 and EIO reads "Input/output
// error". With errno 0 the error number does: 100 is a file ending inside a record, 101 an
// incomplete write. The verb comes from the place. The errno texts are the C library's own
// wording.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReasonLineTest,
    ::testing::Values(
        ReasonCase{"create_in_a_missing_directory", Place::kCreateIndexPage, IoStatus{3, ENOENT},
                   "/srv/www/files/index.htm",
                   "fbpage: cannot create /srv/www/files/index.htm: No such file or directory\n"},
        ReasonCase{"open", Place::kOpenExtendedFile, IoStatus{5, EACCES}, "/bbs/UP.exb",
                   "fbpage: cannot open /bbs/UP.exb: Permission denied\n"},
        ReasonCase{"short_read_has_no_errno", Place::kReadIndexRecord, IoStatus{100, 0}, "/bbs/UP.ixb",
                   "fbpage: cannot read /bbs/UP.ixb: the file ends inside a record\n"},
        ReasonCase{"short_write_has_no_errno", Place::kWriteAreaEntry, IoStatus{101, 0}, "/www/up.htm",
                   "fbpage: cannot write /www/up.htm: not all bytes were written\n"},
        ReasonCase{"publish_is_a_create", Place::kPublishAreaPage, IoStatus{5, EISDIR}, "/www/up.htm",
                   "fbpage: cannot create /www/up.htm: Is a directory\n"},
        ReasonCase{"close", Place::kCloseExtendedFile, IoStatus{100, EIO}, "/bbs/UP.exb",
                   "fbpage: cannot close /bbs/UP.exb: Input/output error\n"},
        ReasonCase{"allocation_names_the_area", Place::kAllocateMemory, IoStatus{12, ENOMEM}, "/bbs/UP",
                   "fbpage: cannot allocate memory for /bbs/UP: Cannot allocate memory\n"},
        ReasonCase{"page_past_the_file_size_limit", Place::kCloseAreaPage, IoStatus{27, EFBIG}, "/www/up.htm",
                   "fbpage: cannot close /www/up.htm: File too large\n"}),
    testing::RowName());

// Every place of the table, read in code, has its pair explained in the
// manual page: a line ".B XXXX:XXXX" of its own.
TEST(PlaceTableTest, TheManualPageExplainsEveryLocationPair) {
  std::ifstream manual(FBPAGE_MANUAL_PAGE);
  ASSERT_TRUE(manual.is_open()) << FBPAGE_MANUAL_PAGE;
  std::set<std::string> explained;
  for (std::string line; std::getline(manual, line);) {
    // The rest of the line after the three characters is kept whole, so a pair followed by
    // anything else, even a space, would not match.
    if (line.starts_with(".B ")) explained.insert(line.substr(3));
  }
  // Value 0 is skipped and kCount is the bound, so a place added before kCount is checked without
  // touching this loop.
  for (int i = 1; i < static_cast<int>(Place::kCount); ++i) {
    const PlaceInfo& info = InfoFor(static_cast<Place>(i));
    // Each row names its own place, which must equal its index; a row out of order would report
    // another place's pair.
    EXPECT_EQ(static_cast<int>(info.place), i);
    char pair[16];
    // Same form as in the runtime error line, upper-case and zero-padded, since the set lookup
    // compares exact text.
    std::snprintf(pair, sizeof pair, "%04X:%04X", info.segment, info.offset);
    EXPECT_TRUE(explained.count(pair)) << "place " << i << ": the manual page does not explain " << pair;
  }
}

}  // namespace
}  // namespace fbpage::platform
