// Looking at a current-format area's files again at the end of its read:
// a change to any of them, or to the base header's file counts, shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "filebase/smb/smb_area.h"
#include "filebase_writer.h"
#include "smb_writer.h"
#include "temp_dir.h"
#include "test_text.h"

namespace fbpage::smb {
namespace {

using testing::TempDir;

struct LookCase {
  const char* name;
  // What changes between the area's read and the look again: the files at
  // `base` (+ ".shd" and so on), or what the open read of the base header.
  std::function<void(const std::string& base, Area& area)> change;
  bool changed;
};

const LookCase kLookCases[] = {
    {"NothingChanged", [](const std::string&, Area&) {}, false},
    {"TheFileCountIsNotTheOneReadAtTheOpen",
     [](const std::string&, Area& area) { area.base.totalFiles -= 1; }, true},
    {"TheLastFileNumberIsNotTheOneReadAtTheOpen",
     [](const std::string&, Area& area) { area.base.lastFile += 1; }, true},
    {"ARecordAddedToTheIndex",
     [](const std::string& base, Area&) {
       testing::WriteWholeFile(base + ".sid", testing::ReadWholeFile(base + ".sid") + std::string(128, '\0'));
     },
     true},
    {"TheIndexCutToOneRecord",
     [](const std::string& base, Area&) { std::filesystem::resize_file(base + ".sid", 128); }, true},
    {"ATextBlockAddedToTheDataFile",
     [](const std::string& base, Area&) {
       testing::WriteWholeFile(base + ".sdt", testing::ReadWholeFile(base + ".sdt") + std::string(256, '\0'));
     },
     true},
};

class LookAgainTest : public ::testing::TestWithParam<LookCase> {};

TEST_P(LookAgainTest, ShowsAChangeToAFileOrTheFileCounts) {
  const LookCase& c = GetParam();
  TempDir dir;
  testing::WriteSmbBase(dir.path(), "AREA",
                        testing::BuildSmbBase({{.name = "alpha.zip", .summary = "first", .size = 10, .text = "one"},
                                               {.name = "Beta.zip", .summary = "second", .size = 20}}));
  Area area;
  ASSERT_FALSE(OpenArea(dir / "AREA", area).failed());
  Entry entry;
  bool done = false;
  while (!done) ASSERT_FALSE(ReadEntry(area, entry, done).failed());
  c.change(dir / "AREA", area);
  bool changed = false;
  ASSERT_FALSE(LookAgain(area, changed).failed());
  EXPECT_EQ(changed, c.changed);
  EXPECT_FALSE(CloseArea(area).failed());
}

void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Rows, LookAgainTest, ::testing::ValuesIn(kLookCases), testing::RowName());

}  // namespace
}  // namespace fbpage::smb
