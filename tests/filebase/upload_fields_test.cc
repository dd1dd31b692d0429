// Upload time, uploader and download count, as both formats keep them, on
// the bases the BBS's own code wrote and on records made to show an edge.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "filebase/legacy/data_record.h"
#include "filebase/legacy/index_record.h"
#include "filebase/smb/smb_records.h"
#include "filebase_writer.h"
#include "test_text.h"

namespace fbpage {
namespace {

using testing::ReadWholeFile;
using testing::Text;

// FBPAGE_FIXTURES_DIR must be a string literal, since it is joined here to the "/" beside it;
// fixture names are then appended without a leading slash.
const std::string kFixtures = FBPAGE_FIXTURES_DIR "/";

// One shape for both formats, so that a whole base is compared as a single map. The defaulted
// comparison takes in every member, and a field added here is compared at once.
struct Upload {
  std::uint32_t time;
  std::string uploader;
  std::uint32_t downloads;
  friend bool operator==(const Upload&, const Upload&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Upload;
// without it a failed comparison prints raw bytes.
void PrintTo(const Upload& u, std::ostream* os) { *os << u.time << " \"" << u.uploader << "\" " << u.downloads; }

// The two files are joined through the index: the time comes from the .ixb record, the uploader
// and downloads from the .dat record its dataOffset names.
TEST(LegacyUploadTest, TheBbsSampleGivesEveryFilesUploadAsTheBbsReadsIt) {
  const std::string ixb = ReadWholeFile(kFixtures + "legacy/testarea.ixb");
  const std::string dat = ReadWholeFile(kFixtures + "legacy/testarea.dat");
  std::map<std::string, Upload> got;
  // Only whole records are decoded; a shorter tail is left out. An empty index gives an empty map,
  // which fails the comparison at the end.
  for (std::size_t at = 0; at + IndexLayout::kSize <= ixb.size(); at += IndexLayout::kSize) {
    const IndexRecord index = DecodeIndexRecord(ixb.data() + at);
    // The decoder gets a bare pointer and no length, so the full record must be known to lie
    // inside the file first.
    ASSERT_LE(index.dataOffset + DataLayout::kSize, dat.size());
    const UploadRecord upload = DecodeUploadRecord(dat.data() + index.dataOffset);
    // Keyed by name, so the order of the index does not matter, but two records of one name would
    // leave only the later one.
    got[Text(MakeFileName({index.fileName11.data(), index.fileName11.size()}))] = {
        index.uploadTime, Text(upload.uploader), upload.downloads};
  }
  const std::map<std::string, Upload> want = {
      {"ANON.ZIP", {1700015000, "", 0}},  // anonymous with an extended description: '#'
      {"ARCHIVE1.ZIP", {1700000000, "Sysop", 3}},
      {"BIGDESC.TXT", {1700019000, "Sysop", 0}},
      {"LONGFILE.NAM", {1700003600, "Digital Man", 0}},
      {"myfile .txt", {1700007200, "Joe User", 0}},
      {"README.", {1700014400, "", 65535}},  // anonymous: '"'; five digits and no ETX
      {"V1.2.Z", {1700004000, "Sysop", 0}},
      {"ZZLAST.TXT", {1700018000, "Sysop", 0}},
  };
  EXPECT_EQ(got, want);
}

TEST(LegacyUploadTest, EdgesOfTheFields) {
  // Starts from a complete record and overwrites the start of each field in place. What follows a
  // short value stays as DataRecordBytes made it, so a row supplies its own end byte where the end
  // matters.
  const auto record = [](std::string uploader, std::string downloads, char marker) {
    std::string bytes = testing::DataRecordBytes("1", "d", marker);
    bytes.replace(DataLayout::kUploaderOffset, uploader.size(), uploader);
    bytes.replace(DataLayout::kDownloadsOffset, downloads.size(), downloads);
    return bytes;
  };
  // The time wanted is 0 in each row because the data record gives none. In the last row "42x99"
  // counts 42: reading stops at the x and the later digits are not taken up.
  const struct {
    const char* name;
    std::string bytes;
    Upload want;
  } rows[] = {
      {"a name of 25 bytes, then what the BBS never reads", record(std::string(25, 'N') + "XXXXX", "7\x03", ' '),
       {0, std::string(25, 'N'), 7}},
      {"a CR ends the name", record("Bob\rJones", "12\x03", ' '), {0, "Bob", 12}},
      {"an LF ends the name", record("Bob\nJones", "12\x03", ' '), {0, "Bob", 12}},
      {"an extended description leaves the name shown", record("Bob\x03", "0\x03", '!'), {0, "Bob", 0}},
      {"an anonymous upload hides its name", record("Bob\x03", "0\x03", '"'), {0, "", 0}},
      {"no digits count 0", record("Bob\x03", "\x03\x03\x03\x03\x03", ' '), {0, "Bob", 0}},
      {"digits up to the first other byte", record("Bob\x03", "42x99", ' '), {0, "Bob", 42}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A replacement running past the end would lengthen the string and move no error to the
    // decoder, so the size is checked first.
    ASSERT_EQ(row.bytes.size(), DataLayout::kSize);
    const UploadRecord upload = DecodeUploadRecord(row.bytes.data());
    EXPECT_EQ((Upload{0, Text(upload.uploader), upload.downloads}), row.want);
  }
}

TEST(LegacyUploadTest, UploadTimesAreUnsigned32Bits) {
  const struct {
    const char* name;
    // Rows with NUL bytes need the explicit length of 4, or the string would end at the first NUL.
    // The low byte comes first: 00 F1 53 65 is 0x6553F100, which is 1700000000.
    std::string bytes;
    std::uint32_t want;
  } rows[] = {
      {"0: not known", std::string(4, '\0'), 0},
      {"the sample's first upload", std::string("\x00\xf1\x53\x65", 4), 1700000000},
      {"past 2038", std::string("\x00\x00\x00\x80", 4), 2147483648u},
      {"the last second of 32 bits", std::string(4, '\xff'), 4294967295u},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::string record = testing::IndexRecordBytes("FILE    ZIP", 118);
    record.replace(IndexLayout::kUploadTimeOffset, 4, row.bytes);
    EXPECT_EQ(DecodeIndexRecord(record.data()).uploadTime, row.want);
    // A non-zero neighbour shows that the time is read from its own four bytes and that replacing
    // them disturbed nothing else.
    EXPECT_EQ(DecodeIndexRecord(record.data()).dataOffset, 118u);
  }
}

// Each current-format sample: the index's time, the header's upload time
// and download count, and the uploader unless the upload is anonymous.
TEST(CurrentUploadTest, TheBbsSamplesGiveEveryFilesUploadAsTheBbsReadsIt) {
  // Both sample bases must give this same map. The count of 70000 does not fit in 16 bits.
  const std::map<std::string, Upload> want = {
      {"ARCHIVE1.ZIP", {1700000000, "Sysop", 3}},
      {"A Very Long File Name For Testing Purposes - version 2.0 final release.tar.gz",
       {1700003600, "Digital Man", 0}},
      {"my file.txt", {1700007200, "Joe User", 1}},
      {"NOEXT", {1700014400, "", 70000}},  // anonymous: the stored name is never given
      {"readme.1st", {1700018000, "Sysop", 0}},
  };
  for (const std::string base : {"smb-current", "smb-v319"}) {
    SCOPED_TRACE(base);
    const std::string sid = ReadWholeFile(kFixtures + base + "/testarea.sid");
    const std::string shd = ReadWholeFile(kFixtures + base + "/testarea.shd");
    std::map<std::string, Upload> got;
    for (std::size_t at = 0; at + smb::IndexLayout::kSize <= sid.size(); at += smb::IndexLayout::kSize) {
      const smb::IndexRecord index = smb::DecodeIndexRecord(sid.data() + at);
      ASSERT_LT(index.headerOffset, shd.size());
      const std::string_view rest = std::string_view(shd).substr(index.headerOffset);
      smb::FileHeader header;
      // The header states its own length, and the decoder sees just that many bytes, not the
      // headers after it. substr shortens the view if the stated length passes the end of the
      // file.
      ASSERT_EQ(smb::DecodeFileHeader(rest.substr(0, smb::Read16(rest.data() + smb::HeaderLayout::kLengthOffset)),
                                      header),
                smb::HeaderError::kNone);
      // The map below takes the header's time, so this line is what ties the index's copy to the
      // expected values.
      EXPECT_EQ(index.time, header.fixed.importedTime);
      // The subject is dereferenced below as the map's key, which needs a value; the other fields
      // may be absent and go through value_or.
      ASSERT_TRUE(header.subject.has_value());
      // The uploader's address and host are in the sample; no decoded field holds them.
      for (const auto& field : {header.subject, header.summary, header.uploader}) {
        const std::string_view text = field.value_or("");
        EXPECT_EQ(text.find("127.0.0.1"), std::string_view::npos);
        EXPECT_EQ(text.find("localhost"), std::string_view::npos);
      }
      got[std::string(*header.subject)] = {header.fixed.importedTime, std::string(header.uploader.value_or("")),
                                           header.fixed.downloads};
    }
    EXPECT_EQ(got, want);
  }
}

TEST(CurrentUploadTest, TimesPast2038AndAnonymousAttribute) {
  std::string fixed(smb::HeaderLayout::kSize, '\0');
  fixed.replace(0, 4, "SHD\x1a");
  smb::Write32(fixed.data() + smb::HeaderLayout::kTypeOffset, smb::kFileType);
  // Sets only the low byte of the 16-bit length, so the sum must stay under 256. The 4 and 3 are
  // the two parts of the sender below.
  fixed[smb::HeaderLayout::kLengthOffset] = static_cast<char>(smb::HeaderLayout::kSize + 4 + 3);
  // Above 2147483647, so a signed 32-bit reading would turn negative; the download count below is
  // the largest 32-bit value.
  smb::Write32(fixed.data() + smb::HeaderLayout::kImportedTimeOffset, 4000000000u);
  smb::Write32(fixed.data() + smb::HeaderLayout::kDownloadsOffset, 4294967295u);
  const std::string sender = std::string("\x00\x00\x03\x00", 4) + "Bob";
  for (const bool anonymous : {false, true}) {
    SCOPED_TRACE(anonymous ? "anonymous" : "named");
    // A fresh copy for each pass, so the attribute of one does not carry into the next.
    std::string record = fixed + sender;
    record[smb::HeaderLayout::kAttrOffset] = anonymous ? 0x20 : 0x00;
    // Set in both passes, so the results can differ only through the 0x20 in the byte before.
    record[smb::HeaderLayout::kAttrOffset + 1] = '\x80';
    smb::FileHeader header;
    ASSERT_EQ(smb::DecodeFileHeader(record, header), smb::HeaderError::kNone);
    EXPECT_EQ(header.fixed.importedTime, 4000000000u);
    EXPECT_EQ(header.fixed.downloads, 4294967295u);
    EXPECT_EQ(header.fixed.anonymous(), anonymous);
    // The name is absent, not empty, although "Bob" is still in the record's bytes.
    EXPECT_EQ(header.uploader.has_value(), !anonymous);
  }
}

}  // namespace
}  // namespace fbpage
