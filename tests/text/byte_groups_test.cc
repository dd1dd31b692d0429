#include "text/byte_groups.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace fbpage {
namespace {

// Every byte value at every position among fillers that must not match:
// the group tests agree with a byte-by-byte test in each case.
constexpr std::array<unsigned char, 5> kFillers = {0x20, 0x7F, 0x80, 0xFF, 'a'};

std::uint64_t GroupOf(unsigned char filler, std::size_t position, unsigned char value) {
  char bytes[kGroupSize];
  for (char& b : bytes) b = static_cast<char>(filler);
  bytes[position] = static_cast<char>(value);
  return LoadGroup(bytes);
}

TEST(ByteGroupsTest, ByteBelowAgreesWithEachByte) {
  for (const unsigned limit : {1u, 0x20u, 0x80u}) {
    for (const unsigned char filler : kFillers) {
      if (filler < limit) continue;
      EXPECT_FALSE((GroupMarksBelow(GroupOf(filler, 0, filler), static_cast<unsigned char>(limit)) != 0));
      for (std::size_t position = 0; position < kGroupSize; ++position) {
        for (unsigned value = 0; value < 256; ++value) {
          EXPECT_EQ((GroupMarksBelow(GroupOf(filler, position, static_cast<unsigned char>(value)),
                                      static_cast<unsigned char>(limit)) != 0),
                    value < limit)
              << "limit " << limit << " filler " << +filler << " position " << position << " value " << value;
        }
      }
    }
  }
}

TEST(ByteGroupsTest, ByteEqualAgreesWithEachByte) {
  for (const char wanted : {'\0', '\r', '&', '"', '\xff'}) {
    for (const unsigned char filler : kFillers) {
      if (static_cast<char>(filler) == wanted) continue;
      for (std::size_t position = 0; position < kGroupSize; ++position) {
        for (unsigned value = 0; value < 256; ++value) {
          EXPECT_EQ((GroupMarksEqual(GroupOf(filler, position, static_cast<unsigned char>(value)), wanted) != 0),
                    static_cast<char>(value) == wanted)
              << "wanted " << +wanted << " filler " << +filler << " position " << position << " value " << value;
        }
      }
    }
  }
}

TEST(ByteGroupsTest, SeveralMatchingBytesAreFound) {
  // Borrows between neighbouring bytes do not hide a match.
  const char bytes[kGroupSize] = {'\x00', '\x01', '\x1f', '\x20', '\x00', '\xff', '\x00', '\x80'};
  EXPECT_TRUE((GroupMarksBelow(LoadGroup(bytes), 0x20) != 0));
  EXPECT_TRUE((GroupMarksEqual(LoadGroup(bytes), '\x01') != 0));
  EXPECT_TRUE((GroupMarksEqual(LoadGroup(bytes), '\x80') != 0));
  EXPECT_FALSE((GroupMarksEqual(LoadGroup(bytes), '\x02') != 0));
}

TEST(ByteGroupsTest, FirstMarkIsTheFirstMatchingByteInMemoryOrder) {
  // A match at every position, with a later match whose borrow could mark
  // the bytes after the first, and a byte just above the limit before it.
  for (std::size_t first = 0; first < kGroupSize; ++first) {
    for (std::size_t second = first + 1; second <= kGroupSize; ++second) {
      char bytes[kGroupSize];
      for (char& b : bytes) b = 'a';
      if (first > 0) bytes[first - 1] = ' ';
      bytes[first] = '\r';
      if (second < kGroupSize) bytes[second] = '\0';
      const std::uint64_t group = LoadGroup(bytes);
      EXPECT_EQ(FirstMarked(GroupMarksBelow(group, 0x20)), first) << first << " " << second;
      EXPECT_EQ(FirstMarked(GroupMarksEqual(group, '\r')), first) << first << " " << second;
    }
  }
}

TEST(ByteGroupsTest, FindByteAgreesWithASearchAtEveryPositionAndLength) {
  // Lengths on both sides of whole groups, the byte at every position or
  // absent, a near miss before it and the same byte again after it; the
  // bytes past the length are matches that must not be seen.
  for (std::size_t size = 0; size <= 3 * kGroupSize + 1; ++size) {
    for (std::size_t at = 0; at <= size; ++at) {
      std::string bytes(size, 'a');
      bytes += std::string(kGroupSize, '\x03');
      if (at < size) bytes[at] = '\x03';
      if (at > 0) bytes[at - 1] = '\x02';
      if (at + 1 < size) bytes[at + 1] = '\x03';
      EXPECT_EQ(FindByte(bytes.data(), size, '\x03'), at) << "size " << size << " at " << at;
    }
  }
}

}  // namespace
}  // namespace fbpage
