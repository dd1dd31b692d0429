// Looking at an input file again: another size or time than at its open
// shows, and so does a read that found it shorter than it was seen, even
// once it has grown back; a read past its end does not.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "filebase_writer.h"
#include "platform/input_file.h"
#include "temp_dir.h"

namespace fbpage::platform {
namespace {

using testing::TempDir;

constexpr std::size_t kSize = 3 * 4096 + 100;

struct Look {
  bool changed = false;
  IoStatus status;
};

class LookAgainTest : public ::testing::Test {
 protected:
  LookAgainTest() : path_(dir_ / "input") {
    testing::WriteWholeFile(path_, std::string(kSize, 'x'));
    EXPECT_TRUE(OpenInput(path_, input_).ok());
  }
  ~LookAgainTest() override { CloseInputQuietly(input_); }

  IoStatus Read(std::uint64_t position, std::size_t want) {
    std::string buffer(want, '\0');
    std::size_t got = 0;
    return ReadUpTo(input_, position, buffer.data(), want, got);
  }
  Look LookNow() {
    Look look;
    look.status = LookAgain(input_, look.changed);
    return look;
  }

  TempDir dir_;
  std::string path_;
  InputFile input_;
};

TEST_F(LookAgainTest, AFileAsItWasOpenedHasNotChanged) {
  ASSERT_TRUE(Read(0, kSize).ok());
  const Look look = LookNow();
  EXPECT_TRUE(look.status.ok());
  EXPECT_FALSE(look.changed);
}

TEST_F(LookAgainTest, AReadPastTheEndIsNoChange) {
  ASSERT_TRUE(Read(kSize - 50, 200).ok());
  EXPECT_FALSE(LookNow().changed);
}

TEST_F(LookAgainTest, AGrownFileHasChanged) {
  ASSERT_TRUE(Read(0, 10).ok());
  std::filesystem::resize_file(path_, kSize + 1);
  EXPECT_TRUE(LookNow().changed);
}

TEST_F(LookAgainTest, AFileReadShortOfItsSizeHasChangedEvenGrownBack) {
  ASSERT_TRUE(Read(0, 10).ok());
  std::filesystem::resize_file(path_, 100);
  ASSERT_TRUE(Read(4096, 100).ok());
  std::filesystem::resize_file(path_, kSize);
  EXPECT_TRUE(LookNow().changed);
}

TEST_F(LookAgainTest, TheIdentityStaysTheOneOfTheOpen) {
  const FileIdentity atOpen = input_.identity;
  std::filesystem::resize_file(path_, 5);
  EXPECT_TRUE(LookNow().changed);
  EXPECT_TRUE(input_.identity == atOpen);
  EXPECT_EQ(atOpen.size, kSize);
}

}  // namespace
}  // namespace fbpage::platform
