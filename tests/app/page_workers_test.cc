// An area's page composed on several workers: the bytes come out as one
// thread composing every entry in order would give them, whatever the count
// of workers, and the first failure in the order of the page is the one
// given back, after the bytes of every entry before it.
#include "app/page_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace fbpage {
namespace {

using platform::IoStatus;
using platform::Place;

constexpr std::size_t kNone = ~std::size_t{0};

Failure FailureAt(Place place, std::size_t at) {
  return Failure{place, IoStatus{100, 0}, "entry " + std::to_string(at), {}};
}

// Entry n is named "n", is n bytes, and has n % 4 extended lines of n % 300
// bytes (at most 255); the lines are added by the workers, as descriptions
// are.
struct Area {
  std::size_t count = 0;
  std::size_t readFailsAt = kNone;    // the reader fails instead of giving this entry
  std::vector<std::size_t> finishFailsAt;  // a worker fails at each of these entries
  std::size_t writeFailsAt = kNone;   // the page's n-th write fails

  std::atomic<std::size_t> read = 0;
  std::size_t writes = 0;
  std::string page;
  ShortText name;

  static std::string Lines(std::size_t n) {
    std::string packed;
    for (std::size_t i = 0; i < n % 4; ++i) {
      const std::size_t length = n % 300 > 255 ? 255 : n % 300;
      packed += static_cast<char>(length);
      packed += std::string(length, static_cast<char>('a' + i));
    }
    return packed;
  }

  // What composing the entries [0, end) one after another gives.
  static std::string Expected(std::size_t end, const ShortText& urlPrefix) {
    std::string page;
    for (std::size_t n = 0; n < end; ++n) {
      const std::string name = std::to_string(n), about = "about " + name, lines = Lines(n);
      const PackedEntry entry{name, name, about, ExtendedLines{lines}, static_cast<std::int64_t>(n), 0};
      PutEntryLines(
          [&](auto compose) {
            char space[kLineSpace + 2];
            page.append(space, compose(space));
            page += "\r\n";
            return true;
          },
          EntryLook{urlPrefix}, entry);
    }
    return page;
  }
};

struct Outcome {
  bool ran = false;
  Failure failure;
  AreaTotals totals;
};

Outcome Compose(Area& area, std::size_t workers, std::size_t fillTo = EntryBlock::kSize) {
  const ShortText urlPrefix("/dl/");
  Failure readFailure;
  std::vector<std::string> lines(workers);
  std::vector<std::string> names(workers);
  PackedEntry waiting;
  bool isWaiting = false;
  std::string waitingName;
  const auto fill = [&](EntryBlock& block) {
    for (;;) {
      if (!isWaiting) {
        const std::size_t n = area.read;
        if (n == area.count || n == area.readFailsAt) {
          if (n == area.readFailsAt) readFailure = FailureAt(Place::kReadIndexRecord, n);
          block.last = true;
          return false;
        }
        waitingName = std::to_string(n);
        waiting = PackedEntry{waitingName, waitingName, {}, {}, static_cast<std::int64_t>(n), n};
        area.read = n + 1;
        isWaiting = true;
      }
      if (!PackEntry(block, waiting)) return true;
      isWaiting = false;
    }
  };
  const auto finish = [&](std::size_t w, PackedEntry& entry, bool) {
    const std::size_t n = entry.note;
    for (const std::size_t at : area.finishFailsAt) {
      if (n == at) return FailureAt(Place::kReadExtendedLine, n);
    }
    names[w] = "about " + std::to_string(n);
    lines[w] = Area::Lines(n);
    entry.description = names[w];
    entry.extended = ExtendedLines{lines[w]};
    return Failure{};
  };
  const auto write = [&](const char* bytes, std::size_t count) {
    if (area.writes++ == area.writeFailsAt) return Failure{Place::kWriteAreaEntry, IoStatus{101, 28}, "page", {}};
    area.page.append(bytes, count);
    return Failure{};
  };
  Outcome outcome;
  outcome.ran =
      ComposeOnWorkers(workers, fillTo, fill, readFailure, finish, write, EntryLook{urlPrefix}, outcome.totals, outcome.failure);
  return outcome;
}

class Workers : public ::testing::TestWithParam<std::size_t> {};

// Blocks filled whole, partly, and with one entry each (the first entry of
// a block always goes in).
TEST_P(Workers, GiveTheBytesOfOneThreadInOrder) {
  for (const std::size_t fillTo : {EntryBlock::kSize, std::size_t{2048}, std::size_t{1}}) {
    Area area;
    area.count = 20000;
    const Outcome outcome = Compose(area, GetParam(), fillTo);
    ASSERT_TRUE(outcome.ran);
    EXPECT_FALSE(outcome.failure.failed()) << outcome.failure.fileName;
    EXPECT_TRUE(area.page == Area::Expected(area.count, ShortText("/dl/"))) << "the pages differ, filled to " << fillTo;
    EXPECT_EQ(outcome.totals.fileCount, 20000);
    EXPECT_EQ(outcome.totals.totalBytes, 20000LL * 19999 / 2);
    // Many blocks of entries went round the workers.
    EXPECT_GT(area.writes, 3 * GetParam());
  }
}

TEST_P(Workers, AnAreaWithoutEntriesEndsAtOnce) {
  Area area;
  const Outcome outcome = Compose(area, GetParam());
  ASSERT_TRUE(outcome.ran);
  EXPECT_FALSE(outcome.failure.failed());
  EXPECT_EQ(area.page, "");
  EXPECT_EQ(outcome.totals.fileCount, 0);
}

TEST_P(Workers, TheFirstFailureInPageOrderWinsAfterTheEntriesBeforeIt) {
  struct Row {
    std::size_t readFailsAt;
    std::vector<std::size_t> finishFailsAt;
    Place place;
    std::size_t at;
  };
  const Row rows[] = {
      {kNone, {7000}, Place::kReadExtendedLine, 7000},
      // A later worker's failure comes first in time, not in the page.
      {kNone, {15000, 9000}, Place::kReadExtendedLine, 9000},
      {12000, {}, Place::kReadIndexRecord, 12000},
      {12000, {11999}, Place::kReadExtendedLine, 11999},
      {12000, {12001}, Place::kReadIndexRecord, 12000},
      {0, {}, Place::kReadIndexRecord, 0},
  };
  for (const Row& row : rows) {
    Area area;
    area.count = 20000;
    area.readFailsAt = row.readFailsAt;
    area.finishFailsAt = row.finishFailsAt;
    const Outcome outcome = Compose(area, GetParam());
    ASSERT_TRUE(outcome.ran);
    EXPECT_EQ(outcome.failure.place, row.place) << row.at;
    EXPECT_EQ(outcome.failure.fileName, "entry " + std::to_string(row.at));
    EXPECT_TRUE(area.page == Area::Expected(row.at, ShortText("/dl/"))) << "the pages differ before " << row.at;
  }
}

TEST_P(Workers, AWriteFailureEndsTheRunAndStopsTheReading) {
  Area area;
  area.count = 1000000;
  area.readFailsAt = area.count - 1;
  area.writeFailsAt = 5;
  const Outcome outcome = Compose(area, GetParam());
  ASSERT_TRUE(outcome.ran);
  EXPECT_EQ(outcome.failure.place, Place::kWriteAreaEntry);
  EXPECT_EQ(area.writes, 6u);
  // The reader stops within the blocks every worker holds or has waiting.
  EXPECT_LT(area.read, 64 * 1024 / 20 * 8 * GetParam());
}

INSTANTIATE_TEST_SUITE_P(Counts, Workers, ::testing::Values(1, 3, 8),
                         [](const auto& info) { return std::to_string(info.param); });

}  // namespace
}  // namespace fbpage
