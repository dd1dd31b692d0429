/*
 * Checks the decoding of single records from bytes in memory, with no files involved. Index
 * records yield an 11-byte name and a three-byte offset; data records yield a size, a description
 * and a marker byte. The name is then turned into its dotted form, the marker into a yes or no,
 * and the offset into the start of a block in the .exb file, each tested on its own so that a
 * wrong byte position or sign shows up directly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "filebase/legacy/data_record.h"
#include "filebase/legacy/extended_description.h"
#include "filebase/legacy/index_record.h"
#include "filebase_writer.h"
#include "test_text.h"

namespace fbpage {
namespace {

using namespace std::string_literals;

using testing::Text;

struct NameCase {
  const char* name;
  std::string field;  // the 11 bytes: 8 of name, 3 of extension
  std::string want;
};

class MakeFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(MakeFileNameTest, DotsTheName) {
  // Guards the row itself: a miscounted literal would shift the extension.
  ASSERT_EQ(GetParam().field.size(), 11u);
  EXPECT_EQ(Text(MakeFileName(GetParam().field)), GetParam().want);
}

// The dot goes in even when the extension is blank, so "NOEXT" gives "NOEXT." and eleven spaces
// give a lone dot. Control and high bytes pass through unchanged.
INSTANTIATE_TEST_SUITE_P(Rows, MakeFileNameTest,
                         ::testing::Values(NameCase{"padded_name", "README  TXT", "README.TXT"},
                                           NameCase{"full_name", "ABCDEFGHZIP", "ABCDEFGH.ZIP"},
                                           NameCase{"both_parts_padded", "A       Z  ", "A.Z"},
                                           NameCase{"no_extension_keeps_the_dot", "NOEXT      ", "NOEXT."},
                                           NameCase{"all_spaces_give_a_lone_dot", "           ", "."},
                                           NameCase{"cut_at_the_first_space", "MY FILE TXT", "MYFILE .TXT"},
                                           NameCase{"case_is_kept", "ReadMe  txt", "ReadMe.txt"},
                                           NameCase{"only_the_first_space_cuts", "NAME    A B", "NAME.A B"},
                                           NameCase{"leading_space_cuts_before_the_name", " NAME   TXT", "NAME   .TXT"},
                                           NameCase{"high_and_control_bytes_kept", "\xe9t\x01     \xff  ",
                                                    "\xe9t\x01.\xff"}),
                         testing::RowName());

struct OffsetCase {
  const char* name;
  // Unsigned, so that values such as 0x9C stay positive; they become plain char only when added to
  // the record.
  unsigned char low, middle, high;
  std::uint32_t want;
};

class DataOffsetTest : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(DataOffsetTest, LittleEndianUnsigned24Bits) {
  const OffsetCase& c = GetParam();
  std::string bytes = "FILE    ZIP"s;
  bytes += static_cast<char>(c.low);
  bytes += static_cast<char>(c.middle);
  bytes += static_cast<char>(c.high);
  bytes += std::string(8, '\xff');  // the unread tail must not leak into the offset
  ASSERT_EQ(bytes.size(), IndexLayout::kSize);
  const IndexRecord record = DecodeIndexRecord(bytes.data());
  EXPECT_EQ(record.dataOffset, c.want);
  // The name must come back with its padding, as dotting it is the work of MakeFileName.
  EXPECT_EQ(std::string(record.fileName11.data(), record.fileName11.size()), "FILE    ZIP");
}

// A top bit must not act as a sign: 0x80 in the high byte is 128 * 65536 = 8388608, and in the low
// byte 128. Taken as signed bytes, either would spoil the sum.
INSTANTIATE_TEST_SUITE_P(Rows, DataOffsetTest,
                         ::testing::Values(OffsetCase{"forty_thousand", 0x40, 0x9C, 0x00, 40000},
                                           OffsetCase{"high_byte_used", 0x10, 0x27, 0x01, 75536},
                                           OffsetCase{"zero", 0x00, 0x00, 0x00, 0},
                                           OffsetCase{"all_bits_set_is_not_negative", 0xFF, 0xFF, 0xFF, 16777215},
                                           OffsetCase{"top_bit_of_the_high_byte", 0x00, 0x00, 0x80, 8388608},
                                           OffsetCase{"top_bit_of_the_low_byte", 0x80, 0x00, 0x00, 128}),
                         testing::RowName());

// A 118-byte data record with the given size and description fields laid
// down byte for byte (no ETX added) and `marker` at byte 113.
std::string RawDataRecord(const std::string& size, const std::string& description, char marker) {
  std::string record = size;
  // Fills a short size field with ETX up to its 9 bytes. The description then takes bytes 9 to 66,
  // which is why the next resize goes to 67.
  record.resize(9, '\x03');
  record += description;
  record.resize(67, '\x03');
  // Fills bytes 67 to 112, which puts the marker at index 113; four more bytes complete the 118.
  record.resize(113, '#');
  record += marker;
  record.resize(118, '!');
  return record;
}

struct FieldCase {
  const char* name;
  std::string sizeField;         // 9 bytes
  std::string descriptionField;  // 58 bytes
  std::string sizeText;
  std::string description;
};

class DataFieldsTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(DataFieldsTest, FieldEndsAtItsFirstEtxOrFillsItsWidth) {
  const FieldCase& c = GetParam();
  // RawDataRecord would silently pad a field that is too short with ETX or cut one that is too
  // long, and the row would then test something else than it shows.
  ASSERT_EQ(c.sizeField.size(), 9u);
  ASSERT_EQ(c.descriptionField.size(), 58u);
  const std::string bytes = RawDataRecord(c.sizeField, c.descriptionField, ' ');
  const DataRecord record = DecodeDataRecord(bytes.data());
  EXPECT_EQ(Text(record.sizeText), c.sizeText);
  EXPECT_EQ(Text(record.description), c.description);
}

// A description whose first byte already ends it, giving an empty text.
const std::string kEtxField(58, '\x03');

// The fields count out to 9 and 58 bytes: "A file", ETX, "junk" and 47 letters make 58. Only ETX
// ends a field early, so zero bytes, line ends and Ctrl-Z stay in the text, and so do spaces at
// either end. "\x03" stands apart from "12345678" because the digits would otherwise join the
// escape.
INSTANTIATE_TEST_SUITE_P(
    Rows, DataFieldsTest,
    ::testing::Values(
        FieldCase{"etx_inside", "1234\x03wxyz", "A file\x03junk" + std::string(47, 'j'), "1234", "A file"},
        FieldCase{"no_etx_keeps_every_byte", "123456789", std::string(58, 'd'), "123456789", std::string(58, 'd')},
        FieldCase{"etx_first_gives_empty", "\x03" "12345678", kEtxField, "", ""},
        FieldCase{"nothing_trimmed", " 12 \x03    ", "  two  spaces  \x03" + std::string(42, ' '), " 12 ",
                  "  two  spaces  "},
        FieldCase{"control_and_high_bytes_kept", "\x01\xff\x00\x1a\x03zzzz"s,
                  "\r\n\t\x1a\x00\xe9<b>&\x03"s + std::string(47, 'z'), "\x01\xff\x00\x1a"s,
                  "\r\n\t\x1a\x00\xe9<b>&"s}),
    testing::RowName());

// Byte 113 is 0x20 plus flags: bit 0 an extended description, bit 1 an
// anonymous upload. The BBS writes " ", "!", "\"" and "#"; only "!" and "#"
// mark a description, and every other value of the byte marks none.
TEST(MarkerTest, EveryValueOfByte113) {
  // An int counter, since an unsigned char could never reach 256 and the loop would not end.
  for (int value = 0; value < 256; ++value) {
    // Its neighbours are "#" and "!" so only byte 113 itself can decide.
    const std::string bytes = RawDataRecord("1\x03", "d\x03", static_cast<char>(value));
    // These are "!" and "#". Testing bit 0 alone is not enough, because 0x25 has it set as well
    // and must still mark nothing.
    const bool extended = value == 0x21 || value == 0x23;
    EXPECT_EQ(MarksExtended(DecodeDataRecord(bytes.data()).extMarker), extended) << "byte " << value;
  }
}

TEST(ExtendedBlockStartTest, RecordNumberTimes512) {
  EXPECT_EQ(ExtendedBlockStart(0), 0u);
  EXPECT_EQ(ExtendedBlockStart(117), 0u);
  EXPECT_EQ(ExtendedBlockStart(118), 512u);
  EXPECT_EQ(ExtendedBlockStart(354), 1536u);
  // 400 lies inside record 3, which covers 354 to 471, so it gives the same block as 354.
  EXPECT_EQ(ExtendedBlockStart(400), 1536u);
  // The largest three-byte offset falls in record 142179, and the product still fits in 32 bits.
  EXPECT_EQ(ExtendedBlockStart(16777215), 142179u * 512u);
}

}  // namespace
}  // namespace fbpage
