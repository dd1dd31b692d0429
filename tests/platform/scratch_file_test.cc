#include "platform/scratch_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <vector>

#include "filebase_writer.h"
#include "temp_dir.h"

namespace fbpage::platform {
namespace {

using testing::TempDir;

// Sets TMPDIR for one test, as it was after.
class ScratchIn {
 public:
  explicit ScratchIn(const std::string& directory) {
    const char* old = std::getenv("TMPDIR");
    had_ = old != nullptr;
    if (had_) old_ = old;
    ::setenv("TMPDIR", directory.c_str(), 1);
  }
  ~ScratchIn() { had_ ? ::setenv("TMPDIR", old_.c_str(), 1) : ::unsetenv("TMPDIR"); }

 private:
  bool had_ = false;
  std::string old_;
};

// The runs of each group come back whole, however many chunks they filled,
// and no run of another group with them; nothing is left in the directory.
TEST(ScratchGroupsTest, GivesBackEveryRunOfEachGroup) {
  TempDir dir;
  ScratchIn in(dir.path());
  constexpr std::size_t kGroups = 3, kRoom = 64;
  std::vector<char> buffers(kGroups * kRoom);
  ScratchGroups scratch;
  ASSERT_TRUE(OpenScratchGroups(scratch, kGroups, buffers.data(), kRoom));
  std::vector<std::vector<std::string>> put(kGroups);
  for (std::size_t i = 0; i < 200; ++i) {
    const std::size_t group = i * 7 % kGroups;
    // Runs of 1 to 52 bytes, the most a chunk of 64 holds after its head.
    const std::string run(1 + i % (kRoom - ScratchGroups::kChunkHead), static_cast<char>('a' + i % 26));
    char* at = PutInGroup(scratch, group, run.size());
    ASSERT_NE(at, nullptr);
    std::copy(run.begin(), run.end(), at);
    put[group].push_back(run);
  }
  ASSERT_TRUE(WriteOutGroups(scratch));
  for (std::size_t group = 0; group < kGroups; ++group) {
    std::string back, want;
    std::vector<char> chunk(kRoom);
    ASSERT_TRUE(ReadGroupInPlace(scratch, group, [&chunk] { return chunk.data(); }, [&](const char* bytes, std::size_t size) {
      back.insert(0, bytes, size);  // the newest chunk comes first
      return true;
    }));
    for (const std::string& run : put[group]) want += run;
    EXPECT_EQ(back, want) << "group " << group;
  }
  std::vector<char> chunk(kRoom);
  EXPECT_FALSE(ReadGroupInPlace(scratch, 0, [&chunk] { return chunk.data(); }, [](const char*, std::size_t) { return false; }));
  CloseScratchGroups(scratch);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(ScratchGroupsTest, NoneWhereTheDirectoryIsNone) {
  TempDir dir;
  testing::WriteWholeFile(dir / "plain", "a file\n");
  ScratchIn in(dir / "plain");
  char buffers[2 * 64];
  ScratchGroups scratch;
  EXPECT_FALSE(OpenScratchGroups(scratch, 2, buffers, 64));
  EXPECT_EQ(scratch.groups, 0u);
}

}  // namespace
}  // namespace fbpage::platform
