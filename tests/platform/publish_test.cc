/*
 * Follows a page written under a temporary name until it is published or dropped. CreatePending
 * opens a file beside the page, WriteAll fills it, Close ends the writing, and PublishPending
 * gives it the page's name; DiscardPending removes it instead. An existing page stays readable
 * with its old contents until the publish.
 */
#include "platform/publish.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "filebase_writer.h"
#include "temp_dir.h"

namespace fbpage::platform {
namespace {

using testing::ReadWholeFile;
using testing::TempDir;
using testing::WriteWholeFile;
namespace fs = std::filesystem;

class PendingTest : public ::testing::Test {
 protected:
  // A failed ASSERT returns from this helper only; the test body carries on with the failure
  // recorded.
  void Write(const std::string& bytes) { ASSERT_TRUE(WriteAll(pending.file, bytes.data(), bytes.size()).ok()); }

  // The order of these members matters: outputDir is made inside dir, and page is built from
  // outputDir.
  TempDir dir;
  std::string outputDir = dir.MakeDir("www");
  std::string page = outputDir + "/area.htm";
  PendingFile pending;
};

TEST_F(PendingTest, TemporaryFileInTheSameDirectoryTakesTheNameOnPublish) {
  ASSERT_TRUE(CreatePending(page, pending).ok());
  const std::vector<std::string> during = dir.List("www");
  ASSERT_EQ(during.size(), 1u) << "the temporary file belongs beside the page";
  EXPECT_NE(during[0], "area.htm");
  EXPECT_EQ(dir.List(), std::vector<std::string>{"www"});

  Write("<html>");
  ASSERT_TRUE(Close(pending.file).ok());
  EXPECT_EQ(dir.List("www"), during);
  ASSERT_TRUE(PublishPending(pending, page).ok());
  EXPECT_EQ(dir.List("www"), std::vector<std::string>{"area.htm"});
  EXPECT_EQ(ReadWholeFile(page), "<html>");
}

TEST_F(PendingTest, AnExistingPageStaysUntilPublishAndKeepsItsMode) {
  WriteWholeFile(page, "old");
  // Mode 0640 differs from the 0644 that a usual umask of 022 gives a new file, so the check at
  // the end shows that the old page's mode was carried over.
  const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(page, mode);
  ASSERT_TRUE(CreatePending(page, pending).ok());
  Write("new");
  ASSERT_TRUE(Close(pending.file).ok());
  EXPECT_EQ(ReadWholeFile(page), "old");
  ASSERT_TRUE(PublishPending(pending, page).ok());
  EXPECT_EQ(ReadWholeFile(page), "new");
  EXPECT_EQ(fs::status(page).permissions(), mode);
  EXPECT_EQ(dir.List("www"), std::vector<std::string>{"area.htm"});
}

TEST_F(PendingTest, DiscardLeavesNothingAndTheOldPageAlone) {
  ASSERT_TRUE(CreatePending(page, pending).ok());
  Write("half a page");
  DiscardPending(pending);
  EXPECT_TRUE(dir.List("www").empty());

  WriteWholeFile(page, "old");
  ASSERT_TRUE(CreatePending(page, pending).ok());
  Write("half a page");
  DiscardPending(pending);
  EXPECT_EQ(dir.List("www"), std::vector<std::string>{"area.htm"});
  EXPECT_EQ(ReadWholeFile(page), "old");
}

TEST_F(PendingTest, DiscardAllRemovesEveryUnpublishedFile) {
  PendingFile second;
  ASSERT_TRUE(CreatePending(page, pending).ok());
  ASSERT_TRUE(CreatePending(outputDir + "/index.htm", second).ok());
  EXPECT_EQ(dir.List("www").size(), 2u);
  // No PendingFile is passed, so the names to remove come from state shared by all pending files.
  // The two objects are not updated, and their descriptors are closed by hand below.
  DiscardAllPending();
  EXPECT_TRUE(dir.List("www").empty());
  CloseQuietly(pending.file);
  CloseQuietly(second.file);
}

TEST_F(PendingTest, SlotsAreGivenBackAfterUse) {
  // Far more pages than there are slots, one after the other.
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(CreatePending(page, pending).ok()) << i;
    ASSERT_TRUE(Close(pending.file).ok());
    // Even rounds publish and odd ones discard, so both ways have to free the slot. Round 19
    // discards, and the page left at the end is from round 18.
    if (i % 2 == 0) {
      ASSERT_TRUE(PublishPending(pending, page).ok()) << i;
    } else {
      DiscardPending(pending);
    }
  }
  EXPECT_EQ(dir.List("www"), std::vector<std::string>{"area.htm"});
}

TEST_F(PendingTest, CreateInAMissingDirectoryGives3) {
  EXPECT_EQ(CreatePending(dir / "absent/area.htm", pending).error, 3);
}

TEST_F(PendingTest, ANameThatIsADirectoryFailsAtTheCreate) {
  dir.MakeDir("www/area.htm");
  // The error has to come here, before any bytes are written, and not from the later publish. The
  // listing below shows that no temporary file stays behind.
  EXPECT_EQ(CreatePending(page, pending).error, 5);
  EXPECT_EQ(CreatePending(outputDir + "/", pending).error, 5);
  EXPECT_EQ(dir.List("www"), std::vector<std::string>{"area.htm"});
}

}  // namespace
}  // namespace fbpage::platform
