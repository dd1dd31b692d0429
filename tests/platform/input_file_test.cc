#include "platform/input_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "filebase_writer.h"
#include "platform/error_numbers.h"
#include "temp_dir.h"

namespace fbpage::platform {
namespace {

using testing::TempDir;
using testing::WriteWholeFile;

// Three pages and a bit of bytes that tell their own offsets apart.
std::string Bytes(std::size_t count) {
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) bytes.push_back(static_cast<char>('a' + i * 7 % 26));
  return bytes;
}

constexpr std::size_t kFileSize = 3 * 4096 + 100;

class InputFileTest : public ::testing::Test {
 protected:
  InputFileTest() : bytes_(Bytes(kFileSize)) {
    WriteWholeFile(dir_ / "input", bytes_);
    EXPECT_TRUE(OpenInput(dir_ / "input", input_).ok());
  }
  ~InputFileTest() override { CloseInputQuietly(input_); }

  // The bytes a read of `want` at `position` gives, and its status.
  std::string Read(std::uint64_t position, std::size_t want, IoStatus& status) {
    std::string buffer(want, '\0');
    std::size_t got = 0;
    status = ReadUpTo(input_, position, buffer.data(), want, got);
    buffer.resize(got);
    return buffer;
  }

  TempDir dir_;
  std::string bytes_;
  InputFile input_;
};

// Reads of every kind give the file's bytes, and stop where it ends.
TEST_F(InputFileTest, GivesTheBytesAtEachOffsetAndStopsAtTheEnd) {
  struct Case {
    const char* name;
    std::uint64_t position;
    std::size_t want;
    std::size_t got;
  };
  const Case cases[] = {
      {"the first bytes", 0, 22, 22},
      {"across a page", 4090, 118, 118},
      {"the last byte", kFileSize - 1, 1, 1},
      {"past the end from inside", kFileSize - 10, 512, 10},
      {"at the end", kFileSize, 512, 0},
      {"far past the end", 1u << 30, 512, 0},
      {"nothing", 100, 0, 0},
  };
  for (const Case& c : cases) {
    IoStatus status;
    const std::string got = Read(c.position, c.want, status);
    EXPECT_TRUE(status.ok()) << c.name;
    EXPECT_EQ(got, bytes_.substr(std::min<std::size_t>(c.position, kFileSize), c.got)) << c.name;
  }
  char record[118];
  EXPECT_EQ(ReadAt(input_, kFileSize - 117, record, sizeof record).error, kShortRead);
  EXPECT_TRUE(ReadAt(input_, kFileSize - 118, record, sizeof record).ok());
}

// A file cut short after its first read reads short at the pages it no
// longer holds, as pread does, and the run goes on; one that grows is read
// past the size it had at its first read.
TEST_F(InputFileTest, ReadsAFileCutShortOrGrownAsItIsNow) {
  IoStatus status;
  ASSERT_EQ(Read(0, 10, status), bytes_.substr(0, 10));
  ASSERT_EQ(::truncate((dir_ / "input").c_str(), 4096), 0);
  EXPECT_EQ(Read(2 * 4096, 100, status), "");
  EXPECT_TRUE(status.ok());
  EXPECT_EQ(Read(4000, 200, status), bytes_.substr(4000, 96));
  char record[118];
  EXPECT_EQ(ReadAt(input_, 3 * 4096, record, sizeof record).error, kShortRead);

  WriteWholeFile(dir_ / "grown", bytes_.substr(0, 100));
  InputFile grown;
  ASSERT_TRUE(OpenInput(dir_ / "grown", grown).ok());
  std::size_t got = 0;
  ASSERT_TRUE(ReadUpTo(grown, 0, record, 10, got).ok());
  WriteWholeFile(dir_ / "grown", bytes_);  // the same file, rewritten longer
  std::string buffer(300, '\0');
  ASSERT_TRUE(ReadUpTo(grown, 50, buffer.data(), buffer.size(), got).ok());
  EXPECT_EQ(buffer.substr(0, got), bytes_.substr(50, 300));
  EXPECT_TRUE(CloseInput(grown).ok());
}

TEST_F(InputFileTest, IdentityTellsTheSizeAndTimes) {
  ASSERT_TRUE(Identify(input_).ok());
  EXPECT_EQ(input_.identity.size, kFileSize);
  EXPECT_GT(input_.identity.modifiedNs, 0);
  EXPECT_GT(input_.identity.changedNs, 0);
  EXPECT_TRUE(CloseInput(input_).ok());
  EXPECT_EQ(input_.file.fd, -1);
}

TEST(InputFileOpenTest, AnEmptyFileReadsAsEmptyAndAMissingOneGivesItsNumber) {
  TempDir dir;
  WriteWholeFile(dir / "empty", "");
  InputFile input;
  ASSERT_TRUE(OpenInput(dir / "empty", input).ok());
  char byte = 0;
  std::size_t got = 1;
  EXPECT_TRUE(ReadUpTo(input, 0, &byte, 1, got).ok());
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(CloseInput(input).ok());
  EXPECT_EQ(OpenInput(dir / "missing", input).error, 2);
}

}  // namespace
}  // namespace fbpage::platform
