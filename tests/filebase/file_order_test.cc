/*
 * Checks the order in which LegacyOrder lists index records, given as the records' positions in
 * the index. Records builds the raw index bytes from names and upload times, and one set of five
 * files serves every order.
 */
#include "filebase/file_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filebase/legacy/index_record.h"
#include "filebase_writer.h"

namespace fbpage {
namespace {

// Index records of the named files with their upload times, in this order.
std::string Records(const std::vector<std::pair<std::string, std::uint32_t>>& files) {
  std::string records;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string record = testing::IndexRecordBytes(testing::NameField(files[i].first), static_cast<std::uint32_t>(i * 118));
    for (std::size_t b = 0; b < 4; ++b) {
      // Stored lowest byte first: 300 is 0x12C, written as 2C 01 00 00.
      record[IndexLayout::kUploadTimeOffset + b] = static_cast<char>((files[i].second >> (8 * b)) & 0xFF);
    }
    records += record;
  }
  return records;
}

TEST(LegacyOrderTest, ByNameOrNewestWithTiesInIndexOrder) {
  // Files 0 and 2 share the time 300 and keep their index order. The time 4000000000 does not fit
  // a signed 32-bit number, so it comes first only when compared unsigned.
  const std::string records =
      Records({{"b.zip", 300}, {"C.ZIP", 100}, {"a.zip", 300}, {"B.ZIP", 4000000000u}, {"UNDATED.ZIP", 0}});
  const struct {
    const char* name;
    FileOrder order;
    std::vector<std::uint32_t> places;
  } rows[] = {
      {"the base's own: index order", FileOrder::kBase, {0, 1, 2, 3, 4}},
      {"index", FileOrder::kIndex, {0, 1, 2, 3, 4}},
      {"name, case folded, b.zip and B.ZIP tie", FileOrder::kName, {2, 0, 3, 1, 4}},
      {"newest, past 2038 first, no date last", FileOrder::kNewest, {3, 0, 2, 1, 4}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(LegacyOrder(records, row.order), row.places);
  }
  EXPECT_TRUE(LegacyOrder({}, FileOrder::kNewest).empty());
}

}  // namespace
}  // namespace fbpage
