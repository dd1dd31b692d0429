#include "platform/file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "filebase_writer.h"
#include "platform/error_numbers.h"
#include "temp_dir.h"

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
                      ErrnoCase{"efbig", EFBIG, kWrite, true, 101},
                      ErrnoCase{"eio_on_read", EIO, kRead, true, 100},
                      ErrnoCase{"eio_on_positioning", EIO, kPosition, true, 100},
                      ErrnoCase{"eio_on_write", EIO, kWrite, true, 101},
                      ErrnoCase{"eio_on_close", EIO, kClose, true, 101}),
    [](const auto& info) { return std::string(info.param.name); });

// Reads the whole of an opened file and closes it.
std::string Contents(File& file) {
  std::string bytes(4096, '\0');
  std::size_t got = 0;
  EXPECT_TRUE(ReadSome(file, bytes.data(), bytes.size(), got).ok());
  EXPECT_TRUE(Close(file).ok());
  bytes.resize(got);
  return bytes;
}

class OpenForReadingTest : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(OpenForReadingTest, ExactNameComesFirst) {
  WriteWholeFile(dir / "AREA.IXB", "upper");
  WriteWholeFile(dir / "area.ixb", "lower");
  File file;
  ASSERT_TRUE(OpenForReading(dir / "area.ixb", file).ok());
  EXPECT_EQ(Contents(file), "lower");
}

TEST_F(OpenForReadingTest, LastComponentMatchesWithoutRegardToCase) {
  WriteWholeFile(dir / "uploads.ixb", "index");
  File file;
  ASSERT_TRUE(OpenForReading(dir / "UPLOADS.ixb", file).ok());
  EXPECT_EQ(Contents(file), "index");
}

TEST_F(OpenForReadingTest, FirstInByteOrderWhenSeveralMatch) {
  WriteWholeFile(dir / "uploads.dat", "lower");
  WriteWholeFile(dir / "Uploads.dat", "mixed");
  WriteWholeFile(dir / "UPLOADS.dat", "upper");
  File file;
  ASSERT_TRUE(OpenForReading(dir / "UpLoads.DAT", file).ok());
  EXPECT_EQ(Contents(file), "upper");
}

TEST_F(OpenForReadingTest, DirectoriesOnTheWayMustMatchExactly) {
  dir.MakeDir("Files");
  WriteWholeFile(dir / "Files/a.txt", "a");
  File file;
  EXPECT_EQ(OpenForReading(dir / "files/a.txt", file).error, 3);
}

TEST_F(OpenForReadingTest, OnlyAsciiLettersFoldTogether) {
  WriteWholeFile(dir / "\xc4rger.txt", "high byte");
  File file;
  EXPECT_EQ(OpenForReading(dir / "\xe4rger.txt", file).error, 2);
  WriteWholeFile(dir / "a_b.txt", "underscore");
  // '_' (0x5F) and DEL (0x7F) differ only in the case bit but are no letters.
  EXPECT_EQ(OpenForReading(dir / "a\x7f" "b.txt", file).error, 2);
}

TEST_F(OpenForReadingTest, FileNotFoundAndPathNotFound) {
  File file;
  const IoStatus missingFile = OpenForReading(dir / "absent.ixb", file);
  EXPECT_EQ(missingFile.error, 2);
  EXPECT_EQ(missingFile.osErrno, ENOENT);
  EXPECT_EQ(OpenForReading(dir / "absent/absent.ixb", file).error, 3);
}

TEST_F(OpenForReadingTest, APathThroughARegularFileGives3) {
  WriteWholeFile(dir / "plain", "x");
  File file;
  EXPECT_EQ(OpenForReading(dir / "plain/a.ixb", file).error, 3);
}

TEST_F(OpenForReadingTest, ADirectoryDoesNotOpen) {
  dir.MakeDir("AREA.exb");
  File file;
  for (const char* name : {"AREA.exb", "area.exb"}) {
    const IoStatus status = OpenForReading(dir / name, file);
    EXPECT_EQ(status.error, 5) << name;
    EXPECT_EQ(status.osErrno, EISDIR) << name;
    EXPECT_EQ(file.fd, -1) << name;
  }
}

TEST_F(OpenForReadingTest, NameEndsBeforeItsFirstNul) {
  WriteWholeFile(dir / "a.txt", "before the nul");
  File file;
  ASSERT_TRUE(OpenForReading(dir / "a.txt\0.junk"s, file).ok());
  EXPECT_EQ(Contents(file), "before the nul");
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
