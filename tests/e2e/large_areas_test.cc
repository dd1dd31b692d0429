// A large area of either format gives the page the same files give read as
// small areas, entry for entry, and a base damaged at one file in the middle
// of a large area fails at that file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "smb_writer.h"
#include "test_text.h"

namespace fbpage::testing {
namespace {

// The entry lines of a page: all but its two heading and four closing lines.
std::vector<std::string> EntryLines(const std::string& page) {
  std::vector<std::string> lines = PageLines(page);
  if (lines.size() < 6) return {};
  return std::vector<std::string>(lines.begin() + 2, lines.end() - 4);
}

constexpr std::size_t kSlices = 10;

// P0 to P9.
std::string SliceCode(std::size_t i) { return std::string("P").append(std::to_string(i)); }

class LargeArea : public Site {
 protected:
  // Runs the large area AREA beside the small areas P0 to P9 written by the
  // test, which hold its files in the page's order, a tenth each: the large
  // page's entries are theirs, one after the other.
  void ExpectThePageOfItsSlices(std::size_t live) {
    std::vector<std::string> areas = {"AREA area.htm /dl/ Area AREA"};
    for (std::size_t i = 0; i < kSlices; ++i) {
      const std::string code = SliceCode(i);
      areas.push_back(std::string(code).append(" ").append(code).append(".htm /dl/ Area ").append(code));
    }
    Configure(areas);
    const RunResult run = Run();
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::string page = Page("area.htm");
    ExpectWellFormedAreaPage(page, "AREA", live, 2);
    std::vector<std::string> fromSlices;
    for (std::size_t i = 0; i < kSlices; ++i) {
      const std::vector<std::string> slice = EntryLines(Page(SliceCode(i).append(".htm")));
      fromSlices.insert(fromSlices.end(), slice.begin(), slice.end());
    }
    const std::vector<std::string> entries = EntryLines(page);
    ASSERT_EQ(entries.size(), fromSlices.size());
    for (std::size_t i = 0; i < entries.size(); ++i) ASSERT_EQ(entries[i], fromSlices[i]) << "line " << i;
  }

  // The tenth `i` of `files`, in their order.
  template <typename File>
  static std::vector<File> Slice(const std::vector<File>& files, std::size_t i) {
    const std::size_t begin = files.size() * i / kSlices, end = files.size() * (i + 1) / kSlices;
    return std::vector<File>(files.begin() + static_cast<std::ptrdiff_t>(begin),
                             files.begin() + static_cast<std::ptrdiff_t>(end));
  }
};

// Files whose names are in another order than the upload's, some with
// long texts; `live` counts those not deleted.
std::vector<SmbTestFile> LargeFiles(std::size_t& live) {
  constexpr std::size_t kFiles = 9500;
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
    if (i % 40 == 6) file.text = std::string(20000, 'u').append(" end");
    if (i % 1500 == 8) file.summary.reset();
    file.deleted = i % 977 == 5;
    live += file.deleted ? 0 : 1;
    files.push_back(file);
  }
  return files;
}

// The files in the page's order: their names are all "F" and six digits.
std::vector<SmbTestFile> ByName(std::vector<SmbTestFile> files) {
  std::sort(files.begin(), files.end(), [](const SmbTestFile& a, const SmbTestFile& b) { return a.name < b.name; });
  return files;
}

TEST_F(LargeArea, CurrentFormatGivesThePageOfItsFilesReadSmall) {
  std::size_t live = 0;
  const std::vector<SmbTestFile> files = LargeFiles(live);
  WriteSmbBase(dir_ / "base", "AREA", BuildSmbBase(files));
  const std::vector<SmbTestFile> byName = ByName(files);
  for (std::size_t i = 0; i < kSlices; ++i) {
    WriteSmbBase(dir_ / "base", SliceCode(i), BuildSmbBase(Slice(byName, i)));
  }
  ExpectThePageOfItsSlices(live);
}

// Records numbered 0 are passed over, here and there in the index, as the
// deleted files are.
TEST_F(LargeArea, CurrentFormatPassesOverRecordsNumberedZero) {
  std::size_t live = 0;
  std::vector<SmbTestFile> files = LargeFiles(live);
  SmbBaseBytes bytes = BuildSmbBase(files);
  const std::size_t zeroed[] = {0, 1, 2, 4000, 4001, 9000, bytes.sid.size() / 128 - 1};
  std::vector<std::string> gone;
  for (const std::size_t record : zeroed) {
    Put32(bytes.sid, record * 128 + 12, 0);
    const std::string name = bytes.sid.substr(record * 128 + 20, 64);
    gone.push_back(name.substr(0, name.find('\0')));
  }
  WriteSmbBase(dir_ / "base", "AREA", bytes);
  std::vector<SmbTestFile> kept;
  for (const SmbTestFile& file : ByName(files)) {
    if (std::find(gone.begin(), gone.end(), file.name) == gone.end()) kept.push_back(file);
  }
  ASSERT_EQ(kept.size(), files.size() - std::size(zeroed));
  for (std::size_t i = 0; i < kSlices; ++i) {
    WriteSmbBase(dir_ / "base", SliceCode(i), BuildSmbBase(Slice(kept, i)));
  }
  ExpectThePageOfItsSlices(live - std::size(zeroed));
}

// A legacy area whose data records and blocks lie all over its files, as a
// directory sorted by name keeps them.
TEST_F(LargeArea, LegacyGivesThePageOfItsFilesReadSmall) {
  const std::vector<TestFile> files = NumberedFiles(12000, " & <co>", [](std::size_t i) {
    const std::string n = std::to_string(i);
    if (i % 500 == 10) return std::vector<std::string>{std::string(510, 'f')};
    return i % 3 == 1 ? std::vector<std::string>{} : std::vector<std::string>{"Line of " + n, "and \x01hmore"};
  });
  WriteFileBase(dir_ / "base", "AREA", BuildFileBaseInSlots(files, ShuffledSlots(files.size())));
  for (std::size_t i = 0; i < kSlices; ++i) Area(SliceCode(i), Slice(files, i));
  ExpectThePageOfItsSlices(files.size());
}

// A base damaged at one file in the middle fails there: status 100, the
// place of that file's read, and the reason naming it; no page is left.
struct DamageCase {
  const char* name;
  std::function<void(SmbBaseBytes&)> damage;
  const char* place;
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

class DamagedLargeArea : public LargeArea, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedLargeArea, FailsAtThatFile) {
  std::size_t live = 0;
  SmbBaseBytes bytes = BuildSmbBase(LargeFiles(live));
  GetParam().damage(bytes);
  WriteSmbBase(dir_ / "base", "AREA", bytes);
  Configure({"AREA area.htm /dl/ Area AREA"});
  const RunResult run = Run();
  EXPECT_EQ(run.exitStatus, 100);
  EXPECT_TRUE(run.out.ends_with(std::string("Runtime error 100 at ") + GetParam().place + ".\r\n")) << run.out;
  EXPECT_NE(run.err.find(GetParam().reason), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "www/area.htm"));
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedLargeArea,
    ::testing::Values(
        DamageCase{"HeaderWithoutItsId", [](SmbBaseBytes& b) { b.shd[HeaderOffsetOf(b, 5000)] = 'X'; }, "0D5C:0058",
                   "no file header"},
        DamageCase{"HeaderOfAnotherType", [](SmbBaseBytes& b) { Put16(b.shd, HeaderOffsetOf(b, 6000) + 4, 0); },
                   "0D5C:0058", "the header is not a file's"},
        DamageCase{"HeaderBeforeTheFirst", [](SmbBaseBytes& b) { Put32(b.sid, 3000 * 128 + 8, 31); }, "0D5C:0031",
                   "a file header before the first header"},
        DamageCase{"HeaderPastTheEnd",
                   [](SmbBaseBytes& b) { Put32(b.sid, 4000 * 128 + 8, static_cast<std::uint32_t>(b.shd.size())); },
                   "0D5C:0031", "a file header past the end of the file"},
        DamageCase{"TextsCut", [](SmbBaseBytes& b) { b.sdt.resize(b.sdt.size() / 2); }, "0D5C:0139",
                   "a data field runs past the end of the file"}),
    RowName());

}  // namespace
}  // namespace fbpage::testing
