#include "platform/failure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include "test_text.h"

namespace fbpage::platform {
namespace {

using namespace std::string_literals;

bool IsUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// "Runtime error NNN at XXXX:XXXX." CR LF, split into its number and pair.
struct ParsedLine {
  bool wellFormed = false;
  std::string number;
  std::string pair;
};

ParsedLine Parse(const std::string& line) {
  const std::string head = "Runtime error ";
  ParsedLine parsed;
  if (line.size() != head.size() + 3 + 4 + 9 + 3 || line.compare(0, head.size(), head) != 0) return parsed;
  parsed.number = line.substr(head.size(), 3);
  parsed.pair = line.substr(head.size() + 7, 9);
  const bool digits = std::all_of(parsed.number.begin(), parsed.number.end(), [](char c) { return c >= '0' && c <= '9'; });
  const bool hex = parsed.pair[4] == ':' && std::all_of(parsed.pair.begin(), parsed.pair.begin() + 4, IsUpperHex) &&
                   std::all_of(parsed.pair.begin() + 5, parsed.pair.end(), IsUpperHex);
  parsed.wellFormed = digits && hex && line.substr(head.size() + 3, 4) == " at " &&
                      line.substr(line.size() - 3) == ".\r\n";
  return parsed;
}

struct LineCase {
  const char* name;
  Place place;
  int error;
  std::string number;
};

class RuntimeErrorLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(RuntimeErrorLineTest, ThreeDigitsAndThePlacesPair) {
  const LineCase& c = GetParam();
  const Failure failure = Check(c.place, IoStatus{c.error, 0}, "x");
  const std::string line = RuntimeErrorLine(failure);
  const ParsedLine parsed = Parse(line);
  ASSERT_TRUE(parsed.wellFormed) << line;
  EXPECT_EQ(parsed.number, c.number);
  const PlaceInfo& info = InfoFor(c.place);
  EXPECT_EQ(std::stoul(parsed.pair.substr(0, 4), nullptr, 16), info.segment);
  EXPECT_EQ(std::stoul(parsed.pair.substr(5), nullptr, 16), info.offset);
}

INSTANTIATE_TEST_SUITE_P(Rows, RuntimeErrorLineTest,
                         ::testing::Values(LineCase{"file_not_found", Place::kOpenExtendedFile, 2, "002"},
                                           LineCase{"access_denied", Place::kCreateIndexPage, 5, "005"},
                                           LineCase{"short_read", Place::kReadDataRecord, 100, "100"},
                                           LineCase{"short_write", Place::kWriteAreaEntry, 101, "101"}),
                         testing::RowName());

TEST(CheckTest, NoFailureWhenTheOperationSucceeded) {
  EXPECT_FALSE(Check(Place::kReadConfigLine, IoStatus{}, "fbpage.cfg").failed());
}

TEST(CheckTest, FailureKeepsThePlaceTheStatusAndTheNameBeforeANul) {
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
                   "fbpage: cannot close /bbs/UP.exb: Input/output error\n"}),
    testing::RowName());

}  // namespace
}  // namespace fbpage::platform
