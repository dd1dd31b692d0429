// A page that comes out with exactly the bytes already published is left
// alone (inode, modification time, mode): mirrors and caches see no churn.
// Any difference, wherever it lies, publishes the new page as before, and
// so does a comparison that cannot read the old page.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "e2e_fixture.h"
#include "faulty_program.h"
#include "text/text_file.h"

namespace fbpage::testing {
namespace {

namespace fs = std::filesystem;

// A page of three chunks and more, so a difference can lie past the first.
class UnchangedPages : public Site {
 protected:
  void SetUp() override {
    std::vector<TestFile> files;
    for (int i = 0; i < 1500; ++i) files.push_back({std::to_string(i).insert(0, 1, 'F') + ".TXT", "12", "a file", {}});
    Configure({"AREA area.htm /dl/ Area"});
    Area("AREA", files);
    const RunResult clean = Run();
    ASSERT_EQ(clean.exitStatus, 0) << clean.err;
    console_ = clean.out;
    index_ = Page("index.htm");
    area_ = Page("area.htm");
    ASSERT_GT(area_.size(), 3 * kWriteChunkSize);
    // An old time and an unusual mode, so a rewrite cannot keep them by chance.
    for (const char* name : {"www/index.htm", "www/area.htm"}) {
      const std::string path = dir_ / name;
      const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
      ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    }
  }

  void ExpectNoTemporaries() {
    for (const std::string& name : dir_.List("www")) EXPECT_FALSE(name.starts_with(".fbpage-")) << name;
  }

  std::string console_;
  std::string index_;
  std::string area_;
};

TEST_F(UnchangedPages, KeepTheirInodeTimeAndMode) {
  const Seen index = Look(dir_ / "www/index.htm");
  const Seen area = Look(dir_ / "www/area.htm");
  const RunResult run = Run();
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, console_);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(Untouched(index, Look(dir_ / "www/index.htm")));
  EXPECT_TRUE(Untouched(area, Look(dir_ / "www/area.htm")));
  EXPECT_EQ(Page("index.htm"), index_);
  EXPECT_EQ(Page("area.htm"), area_);
  ExpectNoTemporaries();
}

// The area page published differs from the new one as a row says: one
// byte flipped, cut to a length or grown by a byte; the index page is
// unchanged and stays. Positions and lengths below 0 count from the end.
enum class Change { kFlip, kCut, kGrow };

struct ChangeCase {
  const char* name;
  Change change;
  long at;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class ChangedPage : public UnchangedPages, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangedPage, IsPublished) {
  const ChangeCase& c = GetParam();
  const std::string path = dir_ / "www/area.htm";
  const Seen before = Look(path);
  std::string old = area_;
  const std::size_t at = static_cast<std::size_t>(c.at < 0 ? static_cast<long>(old.size()) + c.at : c.at);
  if (c.change == Change::kFlip) {
    old[at] = static_cast<char>(old[at] ^ 1);
  } else if (c.change == Change::kCut) {
    old.resize(at);
  } else {
    old.push_back('x');
  }
  ASSERT_NE(old, area_);
  WriteWholeFile(path, old);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const Seen changed = Look(path);
  const Seen index = Look(dir_ / "www/index.htm");
  const RunResult run = Run();
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, console_);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Page("area.htm"), area_);
  const Seen after = Look(path);
  EXPECT_NE(after.inode, changed.inode);
  EXPECT_NE(after.inode, before.inode);
  EXPECT_EQ(after.mode & 07777, 0640u);  // taken over as before
  EXPECT_TRUE(Untouched(index, Look(dir_ / "www/index.htm")));
  ExpectNoTemporaries();
}

constexpr long kChunk = static_cast<long>(kWriteChunkSize);

const ChangeCase kChanges[] = {
    {"one_byte_in_the_first_chunk", Change::kFlip, 10},
    {"one_byte_in_the_last_chunk", Change::kFlip, -20},
    {"the_first_byte_of_the_second_chunk", Change::kFlip, kChunk},
    {"the_last_byte", Change::kFlip, -1},
    {"one_byte_more", Change::kGrow, 0},
    {"one_byte_less", Change::kCut, -1},
    {"cut_at_a_chunk", Change::kCut, kChunk},
    {"empty", Change::kCut, 0},
};

INSTANTIATE_TEST_SUITE_P(Rows, ChangedPage, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// The old page cannot be read for the comparison: the new page is published,
// as it would have been without one, and the run goes on as usual.
class UnreadableOldPage : public UnchangedPages, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnreadableOldPage, PublishesTheNewPage) {
  const std::string page = GetParam();
  const std::string other = page == "index.htm" ? "area.htm" : "index.htm";
  const Seen before = Look(dir_ / ("www/" + page));
  const Seen untouched = Look(dir_ / ("www/" + other));
  program_ = InstallProgram(dir_.path(), FaultyProgram());
  const RunResult run = RunProgram(program_, dir_.path(), {FaultArgument("read", "/" + page, 1, EIO)});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, console_);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Page("index.htm"), index_);
  EXPECT_EQ(Page("area.htm"), area_);
  EXPECT_NE(Look(dir_ / ("www/" + page)).inode, before.inode);
  EXPECT_TRUE(Untouched(untouched, Look(dir_ / ("www/" + other))));
  ExpectNoTemporaries();
}

INSTANTIATE_TEST_SUITE_P(Pages, UnreadableOldPage, ::testing::Values("index.htm", "area.htm"),
                         [](const auto& info) {
                           const std::string name = info.param;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace fbpage::testing
