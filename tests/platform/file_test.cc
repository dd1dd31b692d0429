#include "platform/file.h"

#include <gtest/gtest.h>

#include <chrono>

#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "filebase_writer.h"
#include "platform/error_numbers.h"
#include "temp_dir.h"
#include "test_text.h"

namespace fbpage::platform {
namespace {

using namespace std::string_literals;
using testing::TempDir;
using testing::WriteWholeFile;

struct ErrnoCase {
  const char* name;
  int osErrno;
  Operation operation;
  bool directoryExists;
  int want;
};

class ErrorNumberForTest : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(ErrorNumberForTest, MapsErrnoToTheOldNumbers) {
  const ErrnoCase& c = GetParam();
  EXPECT_EQ(ErrorNumberFor(c.osErrno, c.operation, c.directoryExists), c.want);
}

using enum Operation;

INSTANTIATE_TEST_SUITE_P(
    Rows, ErrorNumberForTest,
    ::testing::Values(ErrnoCase{"enoent_in_an_existing_directory", ENOENT, kOpen, true, 2},
                      ErrnoCase{"enoent_in_a_missing_directory", ENOENT, kOpen, false, 3},
                      ErrnoCase{"enoent_on_create_in_a_missing_directory", ENOENT, kCreate, false, 3},
                      ErrnoCase{"enotdir", ENOTDIR, kOpen, true, 3},
                      ErrnoCase{"enametoolong", ENAMETOOLONG, kCreate, true, 3},
                      ErrnoCase{"eloop", ELOOP, kOpen, true, 3},
                      ErrnoCase{"emfile", EMFILE, kOpen, true, 4},
                      ErrnoCase{"enfile", ENFILE, kCreate, true, 4},
                      ErrnoCase{"eacces", EACCES, kOpen, true, 5},
                      ErrnoCase{"eperm", EPERM, kCreate, true, 5},
                      ErrnoCase{"eisdir", EISDIR, kCreate, true, 5},
                      ErrnoCase{"erofs", EROFS, kCreate, true, 5},
                      ErrnoCase{"etxtbsy", ETXTBSY, kCreate, true, 5},
                      ErrnoCase{"ebadf_on_read", EBADF, kRead, true, 6},
                      ErrnoCase{"ebadf_on_write", EBADF, kWrite, true, 6},
                      ErrnoCase{"enospc", ENOSPC, kWrite, true, 101},
                      ErrnoCase{"edquot", EDQUOT, kClose, true, 101},
                      ErrnoCase{"efbig_on_write", EFBIG, kWrite, true, 27},
                      ErrnoCase{"efbig_on_close", EFBIG, kClose, true, 27},
                      ErrnoCase{"enomem_on_open", ENOMEM, kOpen, true, 12},
                      ErrnoCase{"enomem_on_read", ENOMEM, kRead, true, 12},
                      ErrnoCase{"enomem_on_create", ENOMEM, kCreate, true, 12},
                      ErrnoCase{"eio_on_read", EIO, kRead, true, 100},
                      ErrnoCase{"eio_on_positioning", EIO, kPosition, true, 100},
                      ErrnoCase{"eio_on_write", EIO, kWrite, true, 101},
                      ErrnoCase{"eio_on_close", EIO, kClose, true, 101}),
    testing::RowName());

// Reads the whole of an opened file and closes it.
std::string Contents(File& file) {
  std::string bytes(4096, '\0');
  std::size_t got = 0;
  EXPECT_TRUE(ReadSome(file, bytes.data(), bytes.size(), got).ok());
  EXPECT_TRUE(Close(file).ok());
  bytes.resize(got);
  return bytes;
}

struct OpenCase {
  const char* name;
  std::vector<std::string> directories;                      // made first
  std::vector<std::pair<std::string, std::string>> files;    // name, contents
  std::string open;                                          // the name opened
  std::string contents;                                      // what it reads, when it opens
  int error = 0;                                             // else the number it fails with
  int osErrno = 0;                                           // and the errno, when it matters
};

class OpenForReadingCaseTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenForReadingCaseTest, OpensTheNameItResolvesTo) {
  const OpenCase& c = GetParam();
  TempDir dir;
  for (const std::string& directory : c.directories) dir.MakeDir(directory);
  for (const auto& [name, contents] : c.files) WriteWholeFile(dir / name, contents);
  File file;
  const IoStatus status = OpenForReading(dir / c.open, file);
  ASSERT_EQ(status.error, c.error);
  if (c.error != 0) {
    if (c.osErrno != 0) {
      EXPECT_EQ(status.osErrno, c.osErrno);
    }
    EXPECT_EQ(file.fd, -1);
    return;
  }
  EXPECT_EQ(Contents(file), c.contents);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OpenForReadingCaseTest,
    ::testing::Values(
        OpenCase{"exact_name_comes_first", {}, {{"AREA.IXB", "upper"}, {"area.ixb", "lower"}}, "area.ixb", "lower"},
        OpenCase{"last_component_matches_without_regard_to_case", {}, {{"uploads.ixb", "index"}}, "UPLOADS.ixb",
                 "index"},
        OpenCase{"first_in_byte_order_when_several_match",
                 {},
                 {{"uploads.dat", "lower"}, {"Uploads.dat", "mixed"}, {"UPLOADS.dat", "upper"}},
                 "UpLoads.DAT",
                 "upper"},
        OpenCase{"directories_on_the_way_must_match_exactly", {"Files"}, {{"Files/a.txt", "a"}}, "files/a.txt", "", 3},
        OpenCase{"a_high_byte_does_not_fold", {}, {{"\xc4rger.txt", "high byte"}}, "\xe4rger.txt", "", 2},
        // '_' (0x5F) and DEL (0x7F) differ only in the case bit but are no letters.
        OpenCase{"only_ascii_letters_fold", {}, {{"a_b.txt", "underscore"}}, "a\x7f" "b.txt", "", 2},
        OpenCase{"file_not_found", {}, {}, "absent.ixb", "", 2, ENOENT},
        OpenCase{"path_not_found", {}, {}, "absent/absent.ixb", "", 3},
        OpenCase{"a_path_through_a_regular_file_gives_3", {}, {{"plain", "x"}}, "plain/a.ixb", "", 3},
        OpenCase{"a_directory_does_not_open", {"AREA.exb"}, {}, "AREA.exb", "", 5, EISDIR},
        OpenCase{"a_directory_found_without_regard_to_case_does_not_open", {"AREA.exb"}, {}, "area.exb", "", 5,
                 EISDIR},
        OpenCase{"name_ends_before_its_first_nul", {}, {{"a.txt", "before the nul"}}, "a.txt\0.junk"s,
                 "before the nul"}),
    testing::RowName());

class OpenForReadingTest : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(OpenForReadingTest, AResolvedNameIsSearchedForOnce) {
  WriteWholeFile(dir / "AREA.exb", "first");
  FileName name = ResolveName(dir / "area.exb");
  EXPECT_EQ(name.asked, dir / "area.exb");
  EXPECT_EQ(name.path, dir / "AREA.exb");
  File file;
  ASSERT_TRUE(OpenForReading(name, file).ok());
  EXPECT_EQ(Contents(file), "first");
  EXPECT_TRUE(name.isFile);
  // A second file matching the name does not change what it opens.
  WriteWholeFile(dir / "Area.exb", "second");
  ASSERT_TRUE(OpenForReading(name, file).ok());
  EXPECT_EQ(Contents(file), "first");
}

TEST_F(OpenForReadingTest, OpensForReadingOnly) {
  WriteWholeFile(dir / "base.dat", "data");
  File file;
  ASSERT_TRUE(OpenForReading(dir / "base.dat", file).ok());
  EXPECT_EQ(WriteAll(file, "x", 1).error, 6);
  EXPECT_EQ(Contents(file), "data");
}

TEST_F(OpenForReadingTest, ALookupMadeEarlierFollowsARenamedFile) {
  WriteWholeFile(dir / "AREA.exb", "first");
  File file;
  ASSERT_TRUE(OpenForReading(dir / "area.exb", file).ok());
  EXPECT_EQ(Contents(file), "first");
  std::filesystem::rename(dir / "AREA.exb", dir / "Area.exb");
  ASSERT_TRUE(OpenForReading(dir / "area.exb", file).ok());
  EXPECT_EQ(Contents(file), "first");
  std::filesystem::remove(dir / "Area.exb");
  EXPECT_EQ(OpenForReading(dir / "area.exb", file).error, 2);
}

// Names kept for a run: a directory is read once for every lookup in it,
// and again only when a name is not among what was read.
TEST_F(OpenForReadingTest, KeptNamesReadEachDirectoryOnceAndAgainOnAMiss) {
  dir.MakeDir("other");
  WriteWholeFile(dir / "area.ixb", "index");
  WriteWholeFile(dir / "area.dat", "data");
  WriteWholeFile(dir / "other/b.ixb", "b");
  DirectoryNames known;
  EXPECT_EQ(ResolveName(dir / "AREA.IXB", known).path, dir / "area.ixb");
  EXPECT_EQ(ResolveName(dir / "other/B.IXB", known).path, dir / "other/b.ixb");
  EXPECT_EQ(known.directories.size(), 2u);

  // A name that now comes first in byte order is not seen: the directory
  // is not read again while what is asked for is found among its names.
  WriteWholeFile(dir / "Area.dat", "newer");
  EXPECT_EQ(ResolveName(dir / "AREA.DAT", known).path, dir / "area.dat");
  EXPECT_EQ(ResolveName(dir / "AREA.DAT").path, dir / "Area.dat");

  // A name not among them reads the directory again.
  WriteWholeFile(dir / "new.exb", "new");
  EXPECT_EQ(ResolveName(dir / "NEW.EXB", known).path, dir / "new.exb");
  EXPECT_EQ(ResolveName(dir / "AREA.DAT", known).path, dir / "Area.dat");
  // Nothing found is the name as asked.
  EXPECT_EQ(ResolveName(dir / "GONE.EXB", known).path, dir / "GONE.EXB");
  EXPECT_EQ(known.directories.size(), 2u);
}

// A miss does not read again a directory whose time is old and unchanged:
// every legacy area looks for a current-format base that is not there, and
// re-reading a large directory for each would make a run quadratic. A change
// of the directory's time reads it again.
TEST_F(OpenForReadingTest, KeptNamesOfAnUnchangedDirectoryAreTrustedOnAMiss) {
  dir.MakeDir("base");
  const std::filesystem::path base = dir / "base";
  WriteWholeFile(dir / "base/a.ixb", "a");
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  std::filesystem::last_write_time(base, old);
  DirectoryNames known;
  EXPECT_EQ(ResolveName(dir / "base/A.IXB", known).path, dir / "base/a.ixb");

  // A file slipped in with the time set back is not seen: no read again.
  WriteWholeFile(dir / "base/b.ixb", "b");
  std::filesystem::last_write_time(base, old);
  EXPECT_EQ(ResolveName(dir / "base/B.IXB", known).path, dir / "base/B.IXB");

  std::filesystem::last_write_time(base, old + std::chrono::minutes(1));
  EXPECT_EQ(ResolveName(dir / "base/B.IXB", known).path, dir / "base/b.ixb");
}

TEST(ReadTest, ReadAtGivesAShortReadWhenFewerBytesStandThere) {
  TempDir dir;
  WriteWholeFile(dir / "f", "0123456789");
  File file;
  ASSERT_TRUE(OpenForReading(dir / "f", file).ok());
  char bytes[4] = {};
  ASSERT_TRUE(ReadAt(file, 6, bytes, 4).ok());
  EXPECT_EQ(std::string(bytes, 4), "6789");
  EXPECT_EQ(ReadAt(file, 7, bytes, 4).error, kShortRead);
  EXPECT_EQ(ReadAt(file, 100, bytes, 4).error, kShortRead);
  std::uint64_t size = 0;
  ASSERT_TRUE(FileSize(file, size).ok());
  EXPECT_EQ(size, 10u);
  EXPECT_TRUE(Close(file).ok());
}

TEST(ReadTest, ReadUpToAtGivesWhatStandsBeforeTheEnd) {
  TempDir dir;
  WriteWholeFile(dir / "f", "0123456789");
  File file;
  ASSERT_TRUE(OpenForReading(dir / "f", file).ok());
  char bytes[4] = {};
  std::size_t got = 99;
  ASSERT_TRUE(ReadUpToAt(file, 2, bytes, 4, got).ok());
  EXPECT_EQ(std::string(bytes, got), "2345");
  ASSERT_TRUE(ReadUpToAt(file, 7, bytes, 4, got).ok());
  EXPECT_EQ(std::string(bytes, got), "789");
  ASSERT_TRUE(ReadUpToAt(file, 10, bytes, 4, got).ok());
  EXPECT_EQ(got, 0u);
  ASSERT_TRUE(ReadUpToAt(file, 1000, bytes, 4, got).ok());
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(Close(file).ok());
}

}  // namespace
}  // namespace fbpage::platform
