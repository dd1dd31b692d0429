// Entries handed from the reading side of an area to its page writer: each
// one arrives whole and in order, and the first failure in that order is the
// one given back, whether the two sides run on two threads or take turns.
#include "app/entry_handoff.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace fbpage {
namespace {

using platform::IoStatus;
using platform::Place;

std::string PackedLines(const std::vector<std::string>& lines) {
  std::string packed;
  for (const std::string& line : lines) {
    packed += static_cast<char>(line.size());
    packed += line;
  }
  return packed;
}

struct PackCase {
  const char* name;
  std::string fileName, sizeText, description;
  std::vector<std::string> extended;
  std::int64_t bytes;
  std::uint64_t note;
};

void PrintTo(const PackCase& c, std::ostream* os) { *os << c.name; }

class PackedEntries : public ::testing::TestWithParam<PackCase> {};

const PackCase kPackCases[] = {
    {"AllEmpty", "", "", "", {}, 0, 0},
    {"Plain", "TOOLS.ZIP", "12345", "Some tools", {}, 12345, 1},
    {"LongestTextsWithNulBytes", std::string(255, 'n'), std::string(255, '9'), std::string("a\0b", 3) + std::string(252, 'd'),
     {}, -1, ~std::uint64_t{0}},
    {"ExtendedLinesOfEveryLength", "X", "1", "", {"", "one", std::string(255, 'l'), std::string("\0\r\n", 3)}, 1LL << 47, 0},
};

TEST_P(PackedEntries, ComeBackAsTheyWent) {
  const PackCase& c = GetParam();
  const std::string lines = PackedLines(c.extended);
  PageEntry entry;
  entry.fileName.Assign(c.fileName);
  entry.sizeText.Assign(c.sizeText);
  entry.description.Assign(c.description);
  entry.extended = ExtendedLines{lines};
  const auto block = std::make_unique<EntryBlock>();
  // The entry after another, so its place in the block is not the first.
  ASSERT_TRUE(PackEntry(*block, EntryToPack(PageEntry{}, 7)));
  ASSERT_TRUE(PackEntry(*block, EntryToPack(entry, c.bytes, c.note)));

  std::size_t at = 0;
  EXPECT_EQ(UnpackEntry(*block, at).bytes, 7);
  const PackedEntry back = UnpackEntry(*block, at);
  EXPECT_EQ(at, block->used);
  EXPECT_EQ(back.fileName, c.fileName);
  EXPECT_EQ(back.sizeText, c.sizeText);
  EXPECT_EQ(back.description, c.description);
  EXPECT_EQ(back.extended.packed, lines);
  EXPECT_EQ(back.bytes, c.bytes);
  EXPECT_EQ(back.note, c.note);
}

INSTANTIATE_TEST_SUITE_P(Rows, PackedEntries, ::testing::ValuesIn(kPackCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PackedEntries, AnEntryThatDoesNotFitLeavesTheBlockAsItWas) {
  const std::string lines = PackedLines(std::vector<std::string>(50, std::string(255, 'x')));
  PageEntry entry;
  entry.fileName.Assign(std::string(255, 'f'));
  entry.extended = ExtendedLines{lines};
  const auto block = std::make_unique<EntryBlock>();
  std::size_t packed = 0;
  while (PackEntry(*block, EntryToPack(entry, 1))) ++packed;
  const std::size_t size = block->used / packed;
  EXPECT_EQ(packed, EntryBlock::kSize / size);
  const std::size_t used = block->used;
  EXPECT_FALSE(PackEntry(*block, EntryToPack(entry, 1)));
  EXPECT_EQ(block->used, used);
}

// A block filled to fewer bytes takes entries up to that many, and always
// its first, however large.
TEST(PackedEntries, ABlockIsFilledToItsMark) {
  PageEntry entry;
  entry.fileName.Assign(std::string(200, 'f'));
  const auto block = std::make_unique<EntryBlock>();
  ClearBlock(*block, 1000);
  std::size_t packed = 0;
  while (PackEntry(*block, EntryToPack(entry, 1))) ++packed;
  const std::size_t size = block->used / packed;
  EXPECT_EQ(packed, 1000 / size);
  EXPECT_LE(block->used, 1000u);
  ClearBlock(*block, 10);
  EXPECT_TRUE(PackEntry(*block, EntryToPack(entry, 1)));
  EXPECT_FALSE(PackEntry(*block, EntryToPack(entry, 1)));
  EXPECT_EQ(block->used, size);
}

Failure ReadFailure() { return Failure{Place::kReadDataRecord, IoStatus{100, 0}, "AREA.dat", {}}; }
Failure WriteFailure() { return Failure{Place::kWriteAreaEntry, IoStatus{101, 28}, "area.htm", {}}; }

// A reading side of `count` entries, the n-th named "n" with n bytes and a
// line of n % 300 bytes, failing after them when `failAtEnd`; a page writer
// that keeps what it is given and fails at entry `writeFailsAt` (none: -1).
struct Sides {
  std::size_t count = 0;
  bool failAtEnd = false;
  long writeFailsAt = -1;

  std::size_t read = 0;
  std::size_t fills = 0;
  std::vector<std::string> names;
  std::vector<std::int64_t> sizes;
  std::string lines;
  PageEntry entry;
  bool entryWaiting = false;

  bool Fill(EntryBlock& block, Failure& readFailure) {
    ++fills;
    for (;;) {
      if (!entryWaiting) {
        if (read == count) {
          if (failAtEnd) readFailure = ReadFailure();
          block.last = true;
          return false;
        }
        entry.fileName.Assign(std::to_string(read));
        lines = PackedLines({std::string(read % 300 > 255 ? 255 : read % 300, 'x')});
        entry.extended = ExtendedLines{lines};
        ++read;
        entryWaiting = true;
      }
      if (!PackEntry(block, EntryToPack(entry, static_cast<std::int64_t>(read - 1)))) return true;
      entryWaiting = false;
    }
  }

  // Takes every entry the stream gives, or up to the one it fails at.
  Failure Take(EntryStream& stream) {
    PackedEntry got;
    Failure failure;
    while (stream.Next(got, failure)) {
      const std::int64_t bytes = got.bytes;
      if (static_cast<long>(names.size()) == writeFailsAt) return WriteFailure();
      names.emplace_back(got.fileName);
      sizes.push_back(bytes);
      std::string_view line;
      ExtendedLines extended = got.extended;
      if (!TakeLine(extended, line) || line.size() != (bytes % 300 > 255 ? 255u : static_cast<std::size_t>(bytes % 300))) {
        return Failure{Place::kNone, IoStatus{1, 0}, "a line came back wrong", {}};
      }
    }
    return failure;
  }
};

enum class Mode { kTwoThreads, kTurns };

Failure HandOverAll(Sides& sides, Mode mode) {
  const auto handoff = std::make_unique<EntryHandoff>();
  EntryStream stream(*handoff, [&](EntryBlock& block) { return sides.Fill(block, handoff->readFailure); },
                     mode == Mode::kTwoThreads);
  return sides.Take(stream);
}

class Handoff : public ::testing::TestWithParam<Mode> {};

TEST_P(Handoff, GivesEveryEntryInOrderAcrossManyBlocks) {
  Sides sides;
  sides.count = 20000;
  const Failure failure = HandOverAll(sides, GetParam());
  EXPECT_FALSE(failure.failed()) << failure.fileName;
  ASSERT_EQ(sides.names.size(), sides.count);
  for (std::size_t i = 0; i < sides.count; ++i) {
    ASSERT_EQ(sides.names[i], std::to_string(i));
    ASSERT_EQ(sides.sizes[i], static_cast<std::int64_t>(i));
  }
  EXPECT_GT(sides.fills, 10u);
}

TEST_P(Handoff, AnAreaWithoutEntriesEndsAtOnce) {
  Sides sides;
  EXPECT_FALSE(HandOverAll(sides, GetParam()).failed());
  EXPECT_TRUE(sides.names.empty());
  EXPECT_EQ(sides.fills, 1u);
}

TEST_P(Handoff, AReadFailureComesAfterEveryEntryBeforeIt) {
  Sides sides;
  sides.count = 5000;
  sides.failAtEnd = true;
  const Failure failure = HandOverAll(sides, GetParam());
  EXPECT_EQ(failure.place, Place::kReadDataRecord);
  EXPECT_EQ(failure.status.error, 100);
  EXPECT_EQ(sides.names.size(), sides.count);
}

TEST_P(Handoff, AWriteFailureWinsOverALaterReadFailureAndStopsTheReading) {
  Sides sides;
  sides.count = 200000;
  sides.failAtEnd = true;
  sides.writeFailsAt = 1000;
  const Failure failure = HandOverAll(sides, GetParam());
  EXPECT_EQ(failure.place, Place::kWriteAreaEntry);
  EXPECT_EQ(failure.status.error, 101);
  EXPECT_EQ(sides.names.size(), 1000u);
  // Reading goes no further than the blocks the writer had not yet taken.
  EXPECT_LE(sides.fills, 1000 / 300 + 2 + EntryHandoff::kBlocks);
  EXPECT_LT(sides.read, sides.count);
}

// Two streams in a chain, as two sides share the reading of an area: the
// second side passes on what the first gives until it fails itself.
TEST_P(Handoff, ASecondSideFailsAtItsEntryAndTheFirstOneStops) {
  Sides sides;
  sides.count = 100000;
  sides.failAtEnd = true;
  const bool threads = GetParam() == Mode::kTwoThreads;
  const auto first = std::make_unique<EntryHandoff>();
  EntryStream firstStream(*first, [&](EntryBlock& block) { return sides.Fill(block, first->readFailure); }, threads);
  const auto second = std::make_unique<EntryHandoff>();
  std::size_t passed = 0;
  PackedEntry waiting;
  bool isWaiting = false;
  EntryStream stream(
      *second,
      [&](EntryBlock& block) {
        for (;;) {
          if (!isWaiting) {
            if (!firstStream.Next(waiting, second->readFailure)) break;
            if (passed == 3000) {
              second->readFailure = ReadFailure();
              second->readFailure.place = Place::kReadExtendedLine;
              break;
            }
            ++passed;
            isWaiting = true;
          }
          if (!PackEntry(block, waiting)) return true;
          isWaiting = false;
        }
        block.last = true;
        return false;
      },
      threads);
  const Failure failure = sides.Take(stream);
  // Both sides stopped, and their threads gone, before their counts are read.
  stream.End();
  firstStream.End();
  EXPECT_EQ(failure.place, Place::kReadExtendedLine);
  EXPECT_EQ(sides.names.size(), 3000u);
  EXPECT_LT(sides.read, sides.count);
}

INSTANTIATE_TEST_SUITE_P(Modes, Handoff, ::testing::Values(Mode::kTwoThreads, Mode::kTurns),
                         [](const auto& info) { return info.param == Mode::kTwoThreads ? "TwoThreads" : "Turns"; });

}  // namespace
}  // namespace fbpage
