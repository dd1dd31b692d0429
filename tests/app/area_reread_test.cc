// When an area is read again: only a read that found its inputs changed,
// at most three more times, and never after a failure that no change causes.
#include "app/area_reread.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace fbpage {
namespace {

using platform::FileIdentity;
using platform::IoStatus;
using platform::Place;

// Both tests of the reading decision below draw on these failures. kCutRecord and kReadError share
// their place, their kShortRead error and their file, and differ only in the second status value,
// 0 against EIO. The pair therefore pins the rule that a short read is damage only when no system
// error came with it.
const Failure kClean{};
const Failure kCutRecord{Place::kReadBaseIndex, IoStatus{platform::kShortRead, 0}, "A.sid", {}};
const Failure kBadHeader{Place::kReadFileHeader, IoStatus{platform::kShortRead, 0}, "A.shd",
                         "no file header at offset 32"};
const Failure kReadError{Place::kReadBaseIndex, IoStatus{platform::kShortRead, EIO}, "A.sid", {}};
const Failure kMissingData{Place::kOpenDataFile, IoStatus{2, ENOENT}, "A.dat", {}};
const Failure kPageFull{Place::kWriteAreaEntry, IoStatus{platform::kShortWrite, ENOSPC}, "a.htm", {}};
const Failure kBreak = platform::Interrupted();

TEST(IsDamage, OnlyBytesThatMakeNoSenseOrEndTooSoon) {
  EXPECT_TRUE(IsDamage(kCutRecord));
  EXPECT_TRUE(IsDamage(kBadHeader));
  EXPECT_FALSE(IsDamage(kClean));
  EXPECT_FALSE(IsDamage(kReadError));
  EXPECT_FALSE(IsDamage(kMissingData));
  EXPECT_FALSE(IsDamage(kPageFull));
  EXPECT_FALSE(IsDamage(kBreak));
}

TEST(NextStep, ReadsAgainOnlyAfterAChangeAndAtMostThreeTimes) {
  const struct {
    const char* name;
    const Failure& failure;
    bool changed;
    // How many times the area has already been read again, so 0 stands for the first read. With
    // changed inputs, a clean read at 2 still asks for another, while at 3 it is published and
    // damage is reported.
    std::size_t readsAgain;
    AfterRead want;
  } cases[] = {
      {"a clean read of inputs as they were is published", kClean, false, 0, AfterRead::kPublish},
      {"a clean read of changed inputs is read again", kClean, true, 0, AfterRead::kReadAgain},
      {"and again after the second wait", kClean, true, 2, AfterRead::kReadAgain},
      {"a base that keeps changing still gets its page", kClean, true, 3, AfterRead::kPublish},
      {"damage with no change is reported at once", kCutRecord, false, 0, AfterRead::kReport},
      {"damage with a change is read again", kCutRecord, true, 0, AfterRead::kReadAgain},
      {"damage after the last read is reported", kBadHeader, true, 3, AfterRead::kReport},
      {"a read error is reported at once, changed or not", kReadError, true, 0, AfterRead::kReport},
      {"so is a file that does not open", kMissingData, true, 1, AfterRead::kReport},
      {"so is a page that cannot be written", kPageFull, true, 0, AfterRead::kReport},
      {"so is a break", kBreak, true, 0, AfterRead::kReport},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NextStep(c.failure, c.changed, c.readsAgain), c.want);
  }
}

// `last` starts at zero, so the first wait must be positive too, and each later one longer than
// the one before. The sum is compared exactly: changing one wait alone fails here even if the
// total stays below a second and a half.
TEST(NextStep, WaitsGrowAndStayUnderOneSecondAndAHalfInAll) {
  std::chrono::milliseconds total{0}, last{0};
  for (const std::chrono::milliseconds wait : kRereadWaits) {
    EXPECT_GT(wait, last);
    last = wait;
    total += wait;
  }
  EXPECT_EQ(total, std::chrono::milliseconds(1050));
}

TEST(TornIndex, AnEmptyIndexBesideDataRecordsIsReadAgainUntilTwoReadsAgree) {
  // `empty` and `emptyLater` have the same size, 0, and differ only in their other two numbers, so
  // a file written again at the same length must still count as changed.
  const FileIdentity empty{0, 100, 100};
  const FileIdentity emptyLater{0, 200, 200};
  const FileIdentity records{22, 100, 100};
  const FileIdentity data{118, 50, 50};
  const FileIdentity noData{0, 50, 50};
  const struct {
    const char* name;
    LegacyIdentities now;
    // On a first read there is nothing to compare with: the loop passes a null pointer and the
    // `before` of that row is ignored.
    bool first;
    LegacyIdentities before;
    bool want;
  } cases[] = {
      {"an empty index beside data records, first read", {empty, data}, true, {}, true},
      {"the same two files a wait later: all files removed", {empty, data}, false, {empty, data}, false},
      {"emptied again since the read before", {emptyLater, data}, false, {empty, data}, true},
      {"the data changed since the read before", {empty, {118, 60, 60}}, false, {empty, data}, true},
      {"an index with records", {records, data}, true, {}, false},
      {"a new area: both files empty", {empty, noData}, true, {}, false},
  };
  // The answer is true while the index is empty beside a data file that is not, unless the read
  // before saw the very same pair. In the fourth row the data keeps its size of 118 and only 50,
  // 50 becomes 60, 60, which is enough to read again.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TornIndex(c.now, c.first ? nullptr : &c.before), c.want);
  }
}

}  // namespace
}  // namespace fbpage
