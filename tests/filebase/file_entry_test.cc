/*
 * Writes legacy area files from byte strings into a temporary directory and checks what the reader
 * gives back. An area is an index (.ixb) of fixed-size records, each with a name and an offset
 * into the data file (.dat). AreaFiles keeps the call order the reads need: open the index,
 * measure it, open the data file, then read entries until AtEnd. The cut and misdirected files
 * must end in error 100, with the place telling which file fell short.
 */
#include "filebase/legacy/file_entry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "filebase/legacy/data_record.h"
#include "filebase_writer.h"
#include "temp_dir.h"
#include "test_text.h"

namespace fbpage {
namespace {

using platform::Place;
using testing::BuildFileBase;
using testing::DataRecordBytes;
using testing::IndexRecordBytes;
using testing::TempDir;
using testing::TestFile;
using testing::WriteWholeFile;

using testing::Text;

TestFile File(std::string name, std::string size, std::string description, std::vector<std::string> extended = {}) {
  TestFile file;
  file.name = std::move(name);
  file.size = std::move(size);
  file.description = std::move(description);
  file.extended = std::move(extended);
  return file;
}

// An area's index and data files, opened the way an area page opens them.
class AreaFiles {
 public:
  AreaFiles(const std::string& ixb, const std::string& dat) {
    WriteWholeFile(dir_ / "AREA.ixb", ixb);
    WriteWholeFile(dir_ / "AREA.dat", dat);
  }
  // Runs after a failed ASSERT has left a test early, and also after Close(), so it closes quietly
  // and adds no failures of its own. The members are destroyed after this body, so both files are
  // closed before dir_ goes.
  ~AreaFiles() {
    platform::CloseInputQuietly(index_->file);
    platform::CloseInputQuietly(data_.file);
  }
  // Opens both files; false (with a test failure) when that does not work.
  bool Open() {
    const bool indexOpened = OpenIndexFile(dir_ / "AREA.ixb", *index_).ok();
    EXPECT_TRUE(indexOpened);
    EXPECT_FALSE(MeasureIndexFile(*index_).failed());
    EXPECT_FALSE(OpenDataFile(dir_ / "AREA.dat", data_).failed());
    // HasFailure covers the two EXPECTs above, but also any earlier failure in the same test. In a
    // test that opens many areas in a loop, one failed EXPECT therefore makes the next Open return
    // false.
    return indexOpened && !::testing::Test::HasFailure();
  }
  Failure Read(FileEntry& entry) { return ReadFileEntry(*index_, data_, entry); }
  // The member hides the free function of the same name, so the call needs its namespace.
  bool AtEnd() const { return fbpage::AtEnd(*index_); }
  // Every entry up to the end of the index.
  std::vector<FileEntry> ReadAll() {
    std::vector<FileEntry> entries;
    while (!AtEnd()) {
      FileEntry entry;
      const Failure failure = Read(entry);
      EXPECT_FALSE(failure.failed()) << failure.status.error;
      // Without this a read that fails and does not advance would keep the loop going forever. The
      // caller sees the failure as a list that is too short.
      if (failure.failed()) break;
      entries.push_back(entry);
    }
    return entries;
  }
  void Close() {
    EXPECT_FALSE(CloseIndexFile(*index_).failed());
    EXPECT_FALSE(CloseDataFile(data_).failed());
  }
  const TempDir& dir() const { return dir_; }

 private:
  // Declared first, so that the directory exists before the constructor writes into it and
  // outlasts both file members.
  TempDir dir_;
  std::unique_ptr<IndexFile> index_ = std::make_unique<IndexFile>();
  DataFile data_;
};

TEST(ReadFileEntryTest, EntriesInIndexOrder) {
  const auto bytes = BuildFileBase({
      File("README.TXT", "1234", "Read me first"),
      File("GAME.ZIP", "123456789", std::string(58, 'g'), {"x"}),
      File("NOEXT", "", ""),
  });
  AreaFiles area(bytes.ixb, bytes.dat);
  ASSERT_TRUE(area.Open());
  const std::vector<FileEntry> entries = area.ReadAll();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(Text(entries[0].page.fileName), "README.TXT");
  EXPECT_EQ(Text(entries[0].page.sizeText), "1234");
  EXPECT_EQ(Text(entries[0].page.description), "Read me first");
  EXPECT_FALSE(entries[0].hasExtended);
  EXPECT_EQ(entries[0].dataOffset, 0u);
  EXPECT_EQ(Text(entries[1].page.fileName), "GAME.ZIP");
  EXPECT_EQ(Text(entries[1].page.sizeText), "123456789");
  EXPECT_EQ(Text(entries[1].page.description), std::string(58, 'g'));
  EXPECT_TRUE(entries[1].hasExtended);
  // Data records are 118 bytes long, so the second starts at 118 and the third at 2 * 118 = 236.
  EXPECT_EQ(entries[1].dataOffset, 118u);
  // A name without an extension keeps its dot.
  EXPECT_EQ(Text(entries[2].page.fileName), "NOEXT.");
  EXPECT_EQ(Text(entries[2].page.sizeText), "");
  EXPECT_EQ(entries[2].dataOffset, 236u);
  area.Close();
}

// The one-line description loses its display codes; the size and the name
// keep every byte. "#" (an anonymous upload with a description) marks one.
TEST(ReadFileEntryTest, DescriptionWithoutCodesAnonymousMarkerCounts) {
  // The name field is 8 bytes of name and 3 of extension, padded with spaces and stored without
  // the dot. The two code bytes count towards the 8, so five spaces follow "A\x01h".
  const std::string ixb = IndexRecordBytes("A\x01h     ZIP", 0) + IndexRecordBytes("B       ZIP", 118);
  const std::string dat = DataRecordBytes("1\x01h2", "\x01hSample\x01n \x1b[1;31mred\x1b[0m", '#') +
                          DataRecordBytes("3", "plain", '"');
  AreaFiles area(ixb, dat);
  ASSERT_TRUE(area.Open());
  const std::vector<FileEntry> entries = area.ReadAll();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(Text(entries[0].page.fileName), "A\x01h.ZIP");
  EXPECT_EQ(Text(entries[0].page.sizeText), "1\x01h2");
  // Both the two-byte \x01 codes and the whole escape sequences go; the space between the words is
  // text and stays.
  EXPECT_EQ(Text(entries[0].page.description), "Sample red");
  EXPECT_TRUE(entries[0].hasExtended);
  EXPECT_FALSE(entries[1].hasExtended) << "an anonymous upload without one";
}

struct PositionCase {
  const char* name;
  std::string offsetBytes;  // bytes 11 to 13 of the index record
  // The number that offsetBytes hold, lowest byte first: 2C 01 00 is 0x2C + 1 * 256 = 300. It must
  // be at least 118, because the test puts a whole record in front of it.
  std::uint32_t position;
};

class DataPositionTest : public ::testing::TestWithParam<PositionCase> {};

TEST_P(DataPositionTest, DataRecordIsReadAtTheOffset) {
  const PositionCase& c = GetParam();
  // One whole index record: 11 bytes of name, 3 of offset and 8 zero bytes make 22.
  std::string ixb = "AT      POS" + c.offsetBytes + std::string(8, '\0');
  // Records just before and after the one pointed at, so a misplaced read shows.
  std::string dat(c.position - 118, '\0');
  // The zeros end 118 bytes short of the position, so this record fills the gap exactly. For 300
  // it covers bytes 182 to 299 and the right record starts at 300.
  dat += DataRecordBytes("before", "wrong record", ' ');
  dat += DataRecordBytes(std::to_string(c.position), "right record", '!');
  dat += DataRecordBytes("after", "wrong record", ' ');
  AreaFiles area(ixb, dat);
  ASSERT_TRUE(area.Open());
  FileEntry entry;
  ASSERT_FALSE(area.Read(entry).failed());
  EXPECT_EQ(entry.dataOffset, c.position);
  EXPECT_EQ(Text(entry.page.sizeText), std::to_string(c.position));
  EXPECT_EQ(Text(entry.page.description), "right record");
  EXPECT_TRUE(entry.hasExtended);
  EXPECT_TRUE(area.AtEnd());
}

// The strings are given their length of 3 because they contain zero bytes, at which a plain
// literal would end. The second row needs the third byte: 0x2710 + 65536 = 75536.
INSTANTIATE_TEST_SUITE_P(Rows, DataPositionTest,
                         ::testing::Values(PositionCase{"forty_thousand", std::string("\x40\x9C\x00", 3), 40000},
                                           PositionCase{"seventy_five_thousand", std::string("\x10\x27\x01", 3), 75536},
                                           PositionCase{"not_a_multiple_of_118", std::string("\x2C\x01\x00", 3), 300}),
                         testing::RowName());

TEST(ReadFileEntryTest, ThousandsOfRecordsReadAcrossTheIndexBuffer) {
  // More records than the index buffer holds, each naming its own number.
  constexpr int kRecords = IndexFile::kBufferRecords * 2 + 5;
  std::string ixb;
  for (int i = 0; i < kRecords; ++i) {
    // The number is padded to the full 11 bytes of the name field. Offsets go 0, 118, 236 and back
    // to 0, so the data file is also read backwards, out of step with the index.
    ixb += IndexRecordBytes(std::to_string(i) + std::string(11 - std::to_string(i).size(), ' '),
                            static_cast<std::uint32_t>((i % 3) * 118));
  }
  const std::string dat = DataRecordBytes("0", "zero", ' ') + DataRecordBytes("1", "one", ' ') +
                          DataRecordBytes("2", "two", ' ');
  AreaFiles area(ixb, dat);
  ASSERT_TRUE(area.Open());
  const std::vector<FileEntry> entries = area.ReadAll();
  ASSERT_EQ(entries.size(), static_cast<std::size_t>(kRecords));
  for (int i = 0; i < kRecords; ++i) {
    const std::string number = std::to_string(i);
    // Up to 8 digits are the name part; the dot follows them.
    ASSERT_EQ(Text(entries[i].page.fileName), number + ".") << i;
    ASSERT_EQ(Text(entries[i].page.sizeText), std::to_string(i % 3)) << i;
  }
  area.Close();
}

TEST(ReadFileEntryTest, EmptyIndexIsAtItsEndAtOnce) {
  AreaFiles area("", "");
  ASSERT_TRUE(area.Open());
  EXPECT_TRUE(area.AtEnd());
  area.Close();
}

struct ShortCase {
  const char* name;
  std::string ixb;
  std::string dat;
  std::size_t goodEntries;  // entries read before the failure
  Place place;
};

class ShortFileTest : public ::testing::TestWithParam<ShortCase> {};

TEST_P(ShortFileTest, GivesAShortRead) {
  const ShortCase& c = GetParam();
  AreaFiles area(c.ixb, c.dat);
  ASSERT_TRUE(area.Open());
  FileEntry entry;
  // The entries in front of the damage must still read well; only the read after them may fail.
  for (std::size_t i = 0; i < c.goodEntries; ++i) {
    ASSERT_FALSE(area.AtEnd());
    ASSERT_FALSE(area.Read(entry).failed()) << i;
  }
  ASSERT_FALSE(area.AtEnd()) << "a partial record is still something left to read";
  const Failure failure = area.Read(entry);
  EXPECT_TRUE(failure.failed());
  EXPECT_EQ(failure.status.error, 100);
  EXPECT_EQ(failure.place, c.place);
}

const std::string kRecord0 = IndexRecordBytes("A       TXT", 0);
const std::string kRecord1 = IndexRecordBytes("B       TXT", 118);
// The offsets 0 and 118 in the two index records above point at these two data records.
const std::string kTwoData = DataRecordBytes("1", "a", ' ') + DataRecordBytes("2", "b", ' ');

// The cuts fall one byte short where that matters: 21 of the 22 bytes of the second index record,
// and 118 + 117 = 235 of the 236 data bytes. An offset of 40000 lies far past those 236 bytes. An
// index that is whole but points at absent data must be blamed on the data file.
INSTANTIATE_TEST_SUITE_P(
    Rows, ShortFileTest,
    ::testing::Values(ShortCase{"index_shorter_than_a_record", kRecord0.substr(0, 10), kTwoData, 0,
                                Place::kReadIndexRecord},
                      ShortCase{"index_ends_inside_its_second_record", kRecord0 + kRecord1.substr(0, 21), kTwoData, 1,
                                Place::kReadIndexRecord},
                      ShortCase{"data_record_cut_short", kRecord0 + kRecord1, kTwoData.substr(0, 118 + 117), 1,
                                Place::kReadDataRecord},
                      ShortCase{"offset_past_the_data_file", IndexRecordBytes("C       TXT", 40000), kTwoData, 0,
                                Place::kReadDataRecord},
                      ShortCase{"empty_data_file", kRecord0, "", 0, Place::kReadDataRecord}),
    testing::RowName());

// A good area of three files, its index or its data file cut at every byte
// length: the entries before the cut read as they were written, then the
// index ends cleanly at a record boundary or the next read is a short read
// of the file that was cut.
TEST(ReadFileEntryTest, EveryCutOfAGoodAreaEndsCleanlyOrAtTheRightPlace) {
  const auto bytes = BuildFileBase({File("ONE.TXT", "1", "first"), File("TWO.ZIP", "22", "second"),
                                    File("THREE", "333", "third")});
  ASSERT_EQ(bytes.ixb.size(), 3 * IndexLayout::kSize);
  ASSERT_EQ(bytes.dat.size(), 3 * DataLayout::kSize);
  const std::vector<std::string> names = {"ONE.TXT", "TWO.ZIP", "THREE."};
  for (const bool cutIndex : {true, false}) {
    const std::string& whole = cutIndex ? bytes.ixb : bytes.dat;
    const std::size_t recordSize = cutIndex ? IndexLayout::kSize : DataLayout::kSize;
    // Runs up to and including the full size, so the uncut area is checked by the same rules.
    for (std::size_t length = 0; length <= whole.size(); ++length) {
      SCOPED_TRACE((cutIndex ? "index cut at " : "data cut at ") + std::to_string(length));
      AreaFiles area(cutIndex ? whole.substr(0, length) : bytes.ixb, cutIndex ? bytes.dat : whole.substr(0, length));
      ASSERT_TRUE(area.Open());
      const std::size_t wholeRecords = length / recordSize;
      FileEntry entry;
      std::size_t read = 0;
      // Stays a success when the loop ends through AtEnd, which is what the clean case checks
      // below.
      Failure failure;
      while (!area.AtEnd()) {
        failure = area.Read(entry);
        if (failure.failed()) break;
        // Stops the test before names is read past its end, should more entries come back than
        // were written.
        ASSERT_LT(read, names.size());
        EXPECT_EQ(Text(entry.page.fileName), names[read]);
        ++read;
      }
      // An index cut is clean at 0, 22, 44 and 66 bytes. A data cut is clean only at full length,
      // because the index still lists all three files.
      const bool clean = cutIndex ? length % recordSize == 0 : length == whole.size();
      // A cut at 30 index bytes or at 200 data bytes leaves one whole record, so one entry is read
      // before the failure.
      EXPECT_EQ(read, cutIndex || !clean ? wholeRecords : names.size());
      if (clean) {
        EXPECT_FALSE(failure.failed());
      } else {
        EXPECT_EQ(failure.status.error, 100);
        EXPECT_EQ(failure.place, cutIndex ? Place::kReadIndexRecord : Place::kReadDataRecord);
        EXPECT_EQ(failure.fileName, area.dir() / (cutIndex ? "AREA.ixb" : "AREA.dat"));
      }
    }
  }
}

TEST(OpenAreaFilesTest, FoundWithoutRegardToCase) {
  const auto bytes = BuildFileBase({File("A.TXT", "1", "a")});
  TempDir dir;
  WriteWholeFile(dir / "uploads.ixb", bytes.ixb);
  WriteWholeFile(dir / "uploads.dat", bytes.dat);
  auto index = std::make_unique<IndexFile>();
  DataFile data;
  ASSERT_TRUE(OpenIndexFile(dir / "UPLOADS.ixb", *index).ok());
  ASSERT_FALSE(OpenDataFile(dir / "UPLOADS.dat", data).failed());
  // Measuring needs only the open index, so it may also come after the data file is opened.
  ASSERT_FALSE(MeasureIndexFile(*index).failed());
  FileEntry entry;
  ASSERT_FALSE(ReadFileEntry(*index, data, entry).failed());
  EXPECT_EQ(Text(entry.page.fileName), "A.TXT");
  EXPECT_TRUE(AtEnd(*index));
  EXPECT_FALSE(CloseIndexFile(*index).failed());
  EXPECT_FALSE(CloseDataFile(data).failed());
}

TEST(OpenAreaFilesTest, MissingFilesGiveTheirNumbers) {
  TempDir dir;
  auto index = std::make_unique<IndexFile>();
  DataFile data;
  // Opening the index returns a bare status, so there is no place or file name to check here,
  // unlike the data file below.
  EXPECT_EQ(OpenIndexFile(dir / "AREA.ixb", *index).error, 2);
  const Failure failure = OpenDataFile(dir / "AREA.dat", data);
  EXPECT_EQ(failure.place, Place::kOpenDataFile);
  EXPECT_EQ(failure.status.error, 2);
  EXPECT_EQ(failure.fileName, dir / "AREA.dat");
  // A missing directory gives 3, where a missing file in an existing directory gives 2.
  EXPECT_EQ(OpenDataFile(dir / "gone/AREA.dat", data).status.error, 3);
}

}  // namespace
}  // namespace fbpage
