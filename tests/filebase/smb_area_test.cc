/*
 * Reads file bases made of .shd headers, a .sid index and .sdt texts, and compares the listing
 * with fixtures, with a recorded readback and with bases built and then damaged here. ReadArea
 * takes an area through its whole life: open, read entries until done, close. Most tests call it
 * and look at the copied entries or at the failure's place, status and reason line. Other tests
 * cover the listing order, the lock shared with writers, and files cut at each byte length.
 */
#include "filebase/smb/smb_area.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "filebase/smb/smb_text.h"
#include "filebase_writer.h"
#include "smb_writer.h"
#include "temp_dir.h"

namespace fbpage::smb {
namespace {

using namespace std::string_literals;
using platform::Place;
using testing::Put16;
using testing::Put32;
using testing::ReadWholeFile;
using testing::SmbBaseBytes;
using testing::SmbTestFile;
using testing::SmbWriteLock;
using testing::TempDir;
using testing::WriteWholeFile;

// Keeps the busy test quick; the same value is the least time that test must see pass.
constexpr std::chrono::milliseconds kShortRetry{200};
// The macro must be a string literal, since it is joined with the slash at compile time.
const std::string kFixtures = FBPAGE_FIXTURES_DIR "/";

// Owned copies of one entry, which the tests can compare after the area has been closed.
struct Got {
  std::string name;
  std::string description;
  std::uint64_t size = 0;
  std::string text;
  // The text as TakeLine splits it, without line ends.
  std::vector<std::string> lines;
};

// After a failure, entries still holds what was read before it.
struct AreaRead {
  Failure failure;
  std::vector<Got> entries;
};

// Failures of the open, of a read and of the close all come back through the one failure field,
// and the first one wins. A failed open skips the loop altogether.
AreaRead ReadArea(const std::string& basePath, std::chrono::milliseconds retry = kShortRetry) {
  AreaRead read;
  Area area;
  read.failure = OpenArea(basePath, area, retry);
  bool done = false;
  while (!read.failure.failed()) {
    Entry entry;
    read.failure = ReadEntry(area, entry, done);
    // The read that sets done brings no entry, so nothing may be copied from it.
    if (read.failure.failed() || done) break;
    Got got{std::string(entry.fileName), std::string(entry.description), entry.size,
            std::string(entry.extendedText), {}};
    // TakeLine uses up the view it is given, so it works on a copy.
    std::string_view rest = entry.extendedText;
    std::string_view line;
    while (TakeLine(rest, line)) got.lines.emplace_back(line);
    read.entries.push_back(got);
  }
  // A quiet close keeps the failure that ended the read from being replaced. It also runs when
  // OpenArea itself failed, with perhaps only some of the files open.
  if (read.failure.failed()) {
    CloseAreaQuietly(area);
  } else {
    read.failure = CloseArea(area);
  }
  return read;
}

// Copies the fixture's testarea.* into `directory` as AREA.*.
std::string CopyFixture(const std::string& folder, const std::string& directory, const std::string& from = "testarea") {
  for (const char* extension : {".shd", ".sid", ".sdt"}) {
    std::filesystem::copy_file(kFixtures + folder + "/" + from + extension, directory + "/AREA" + extension);
  }
  return directory + "/AREA";
}

std::vector<std::string> Names(const AreaRead& read) {
  std::vector<std::string> names;
  for (const Got& got : read.entries) names.push_back(got.name);
  return names;
}

// Longer than the 64 bytes the index keeps, so the full name can only come from the file's header.
const std::string kLongName = "A Very Long File Name For Testing Purposes - version 2.0 final release.tar.gz";

class FixtureAreaTest : public ::testing::TestWithParam<const char*> {};

TEST_P(FixtureAreaTest, ListsTheLiveFilesByIndexName) {
  TempDir dir;
  const AreaRead read = ReadArea(CopyFixture(GetParam(), dir.path()));
  ASSERT_FALSE(read.failure.failed()) << platform::ReasonLine(read.failure);
  // Not upload order: folded, "a very" comes before "archive1"; DELETED.ZIP is absent.
  ASSERT_EQ(Names(read), (std::vector<std::string>{kLongName, "ARCHIVE1.ZIP", "my file.txt", "NOEXT", "readme.1st"}));
  const bool v319 = std::string(GetParam()) == "smb-v319";

  const Got& longName = read.entries[0];
  EXPECT_EQ(longName.name.size(), 77u);
  EXPECT_EQ(longName.description, "Long file name test (over 64 characters)");
  EXPECT_EQ(longName.size, 5000u);
  EXPECT_EQ(longName.lines, (std::vector<std::string>{"A gzipped tarball whose name is longer than the 64 characters",
                                                       "that the .sid index keeps."}));

  const Got& archive = read.entries[1];
  EXPECT_EQ(archive.description, "Sample archive number one");
  EXPECT_EQ(archive.size, 1200u);
  EXPECT_EQ(archive.lines, (std::vector<std::string>{"\x01hSample\x01n archive number one",
                                                      "Second line with a CP437 shade \xb0\xb1\xb2 and a tab\there",
                                                      "Third and last line"}));

  const Got& spaced = read.entries[2];
  EXPECT_EQ(spaced.description, "A file with a space in its name");
  EXPECT_EQ(spaced.size, 37u);
  EXPECT_EQ(spaced.text, "");

  const Got& noext = read.entries[3];
  EXPECT_EQ(noext.description, "");
  // The older base gives the size modulo 2^32: 5000000000 - 4294967296 = 705032704.
  EXPECT_EQ(noext.size, v319 ? 705032704u : 5000000000u);
  // With the two-byte translation word in front, the field is 276 bytes long and does not fit one
  // 256-byte block.
  EXPECT_EQ(noext.text.size(), 274u);  // two .sdt blocks
  ASSERT_EQ(noext.lines.size(), 4u);
  // The text itself has a line end in the middle of a word here. The line is far below 255 bytes,
  // so the split does not come from the length limit.
  EXPECT_EQ(noext.lines[2], "te, the anonymous attribute, and an extended description longer than o");
  EXPECT_EQ(noext.lines[3], "ne 256-byte data block, so its data spans two .sdt blocks.");

  const Got& readme = read.entries[4];
  EXPECT_EQ(readme.description, "Read this first");
  EXPECT_EQ(readme.size, 16u);
  EXPECT_EQ(readme.text, "Only one line.");
}

INSTANTIATE_TEST_SUITE_P(Bases, FixtureAreaTest, ::testing::Values("smb-current", "smb-v319"),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so the
                           // hyphens of the folder names are replaced.
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(FixtureAreaTest, FilesAreFoundWhateverTheCaseOfTheirNames) {
  TempDir dir;
  CopyFixture("smb-current", dir.path());
  for (const char* extension : {".shd", ".sid", ".sdt"}) {
    // Only the base name changes case; the extensions stay in lower case.
    std::filesystem::rename(dir / ("AREA"s + extension), dir / ("area"s + extension));
  }
  EXPECT_EQ(ReadArea(dir / "AREA").entries.size(), 5u);
}

// What the BBS's own reader read back from one corpus area.
struct Readback {
  // At most 64 bytes. It decides the place in the listing, even when the header has another name.
  std::string indexName;
  std::string name;  // the last SUBJECT, or the index name
  std::string description;
  std::uint64_t size = 0;
  std::string text;  // with the CR LF the BBS's reader appends
};

std::string Unescape(std::string_view quoted) {
  std::string bytes;
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    // A lone backslash at the very end has nothing to escape and is kept.
    if (quoted[i] != '\\' || i + 1 == quoted.size()) {
      bytes.push_back(quoted[i]);
      continue;
    }
    const char kind = quoted[++i];
    if (kind == 'x') {
      bytes.push_back(static_cast<char>(std::stoi(std::string(quoted.substr(i + 1, 2)), nullptr, 16)));
      // Steps over the two digits; the loop's own step then moves past the second one.
      i += 2;
    } else {
      bytes.push_back(kind == 'r' ? '\r' : kind == 'n' ? '\n' : kind == 't' ? '\t' : kind);
    }
  }
  return bytes;
}

// The text between `marker` + '"' and the line's last '"'.
std::string QuotedAfter(const std::string& line, const std::string& marker) {
  const std::size_t start = line.find(marker + "\"");
  EXPECT_NE(start, std::string::npos) << line;
  const std::size_t from = start + marker.size() + 1;
  // Takes everything up to the line's last character, which must be the closing quote. Quotes
  // inside the data therefore do not end it early.
  return Unescape(std::string_view(line).substr(from, line.size() - 1 - from));
}

// The number ends at its first non-digit, so text may follow it on the line.
std::uint64_t NumberAfter(const std::string& line, const std::string& marker) {
  const std::size_t at = line.find(marker);
  EXPECT_NE(at, std::string::npos) << line;
  return std::stoull(line.substr(at + marker.size()));
}

// Works line by line on the last record in the list. A record begins at its "== index record"
// line, is filled by the lines after it and is settled at its "=> extdesc" line, where it is kept
// or dropped. Records numbered zero or marked deleted are left out, as the area's listing leaves
// them out.
std::vector<Readback> ParseReadback(const std::string& path) {
  std::istringstream in(ReadWholeFile(path));
  std::vector<Readback> records;
  bool live = false;
  bool named = false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("== index record")) {
      records.emplace_back();
      live = true;
      named = false;
    } else if (records.empty()) {
      // Skips whatever stands before the first record, and the lines left over when the only
      // record so far has been dropped.
      continue;
    } else if (line.find(" idx.number=") != std::string::npos) {
      live = NumberAfter(line, "idx.number=") != 0;
    } else if (line.find(" idx.name=") != std::string::npos) {
      records.back().indexName = QuotedAfter(line, "idx.name=").substr(0, 64);
    } else if (line.find(" => size ") != std::string::npos) {
      records.back().size = NumberAfter(line, " => size ");
    } else if (line.starts_with("  hdr: ")) {
      // Bit 0x0010 marks a deleted file; the 8 skips " attr=0x" itself. Keeping the old value of
      // live in the condition stops a good header from reviving a record numbered zero.
      live = live && (std::stoul(line.substr(line.find(" attr=0x") + 8), nullptr, 16) & 0x0010) == 0;
    } else if (line.starts_with("  hfield[") && line.find(" data=\"") != std::string::npos) {
      const std::string data = QuotedAfter(line, " data=");
      // Checks the unescaping against the length that the readback states for the field.
      EXPECT_EQ(data.size(), NumberAfter(line, " length=")) << line;
      if (line.find("type=0x60 ") != std::string::npos) {
        records.back().name = data;
        // A flag is needed besides the name, because a SUBJECT of no bytes still counts as one and
        // must not fall back to the index name. A later SUBJECT overwrites an earlier one.
        named = true;
      }
      if (line.find("type=0x61 ") != std::string::npos) records.back().description = data;
    } else if (line.starts_with("  => extdesc")) {
      records.back().text = QuotedAfter(line, "bytes ");
      if (!named) records.back().name = records.back().indexName;
      // Dropped only now, since the lines before this one still write to the last record.
      if (!live) records.pop_back();
    }
  }
  return records;
}

// Folds the letters A to Z only; bytes above 0x7F stay as they are, whatever the locale.
std::string Folded(std::string name) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return name;
}

// What the page keeps of a name or description: the bytes before the first NUL, and at most 255 of
// them. Without a NUL, find gives npos and the whole text passes to the second cut.
std::string Cut(const std::string& text) { return text.substr(0, text.find('\0')).substr(0, 255); }

// The lines give the text back: each is the front of what is left, cut at
// 255 bytes, and one line end follows it.
void ExpectLinesRebuildText(const std::vector<std::string>& lines, std::string_view text, const std::string& where) {
  // The place in the text where the next line must begin. For "one\r\ntwo" it goes from 0 to 3,
  // over the two-byte line end to 5, and then to the end at 8.
  std::size_t at = 0;
  for (const std::string& line : lines) {
    ASSERT_EQ(text.substr(at, line.size()), line) << where;
    ASSERT_LE(line.size(), 255u) << where;
    ASSERT_EQ(line.find_first_of("\r\n"), std::string::npos) << where;
    // Goes to the next line end rather than adding the line's length, so bytes dropped after the
    // 255th are passed over. Without another line end it stops at the end of the text.
    at = std::min(text.find_first_of("\r\n", at), text.size());
    if (at < text.size()) at += text.compare(at, 2, "\r\n") == 0 ? 2 : 1;
  }
  // Catches lines missing at the end. A text that ends in a line end is used up without an empty
  // last line.
  EXPECT_EQ(at, text.size()) << where;
}

TEST(CorpusTest, EveryAreaReadsAsTheBbsReadsIt) {
  std::vector<std::filesystem::path> folders;
  for (const auto& entry : std::filesystem::directory_iterator(kFixtures + "corpus/smb")) folders.push_back(entry.path());
  // The directory gives its entries in no fixed order; sorting makes runs report alike.
  std::sort(folders.begin(), folders.end());
  // An incomplete corpus must fail here rather than pass with fewer areas.
  ASSERT_EQ(folders.size(), 120u);
  std::size_t texts = 0;
  for (const std::filesystem::path& folder : folders) {
    const std::string where = folder.filename().string();
    std::vector<Readback> want = ParseReadback(folder / "readback.txt");
    // The readback is in index order and the area lists by folded index name. A stable sort keeps
    // equal names in index order, as the listing must.
    std::stable_sort(want.begin(), want.end(),
                     [](const Readback& a, const Readback& b) { return Folded(a.indexName) < Folded(b.indexName); });
    TempDir dir;
    const AreaRead read = ReadArea(CopyFixture("corpus/smb/" + where, dir.path(), "area"));
    ASSERT_FALSE(read.failure.failed()) << where << ": " << platform::ReasonLine(read.failure);
    ASSERT_EQ(read.entries.size(), want.size()) << where;
    for (std::size_t i = 0; i < want.size(); ++i) {
      const Got& got = read.entries[i];
      const std::string entry = where + " entry " + std::to_string(i);
      EXPECT_EQ(got.name, Cut(want[i].name)) << entry;
      EXPECT_EQ(got.description, Cut(want[i].description)) << entry;
      EXPECT_EQ(got.size, want[i].size) << entry;
      std::string text = want[i].text;
      // An empty text has no CR LF appended, so there is nothing to take off.
      if (!text.empty()) {
        ASSERT_TRUE(text.ends_with("\r\n")) << entry;
        text.resize(text.size() - 2);
      }
      // The page keeps only the first kExtendedTextMax bytes, where the readback has the whole
      // text.
      EXPECT_EQ(got.text, text.substr(0, kExtendedTextMax)) << entry;
      ExpectLinesRebuildText(got.lines, got.text, entry);
      texts += got.text.empty() ? 0 : 1;
    }
  }
  EXPECT_GT(texts, 1000u);  // the corpus's texts were all compared, not passed over
}

// Three files in upload order, each header in one block at 32, 288 and 544;
// the texts at .sdt 0 and 256.
SmbBaseBytes ThreeFiles() {
  // The upload order is not the listing order. GAMMA.ZIP has the first index record and header but
  // is listed last, while alpha.zip has the second index record, at .sid 128, and is listed first.
  return testing::BuildSmbBase({
      {.name = "GAMMA.ZIP", .summary = "third", .size = 30, .text = "three"},
      {.name = "alpha.zip", .summary = "first", .size = 10, .text = "one\r\ntwo"},
      {.name = "Beta.zip", .summary = "second", .size = 20},
  });
}

struct DamageCase {
  const char* name;
  // A plain function pointer, so the edits in the rows cannot capture anything.
  void (*edit)(SmbBaseBytes&);
  const char* missing;  // an extension whose file is not written, or ""
  Place place;
  int status;
  std::string reason;  // "cannot read .shd: ..." with the path left out
};

class DamagedBaseTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedBaseTest, EndsWithItsPlaceStatusAndReason) {
  const DamageCase& c = GetParam();
  TempDir dir;
  SmbBaseBytes bytes = ThreeFiles();
  c.edit(bytes);
  testing::WriteSmbBase(dir.path(), "AREA", bytes);
  // Removed after writing, so the other two files are those of a sound base.
  if (*c.missing != '\0') std::filesystem::remove(dir / ("AREA"s + c.missing));

  const AreaRead read = ReadArea(dir / "AREA");
  ASSERT_TRUE(read.failure.failed());
  EXPECT_EQ(read.failure.place, c.place) << platform::ReasonLine(read.failure);
  EXPECT_EQ(read.failure.status.error, c.status);
  // Finds the second space, after "cannot read", and puts the directory and base name there.
  // "cannot read .shd: no base id" thus becomes "cannot read", the path ending in /AREA.shd, and
  // the rest unchanged.
  const std::size_t space = c.reason.find(' ', c.reason.find(' ') + 1);
  const std::size_t colon = c.reason.find(':');
  EXPECT_EQ(platform::ReasonLine(read.failure), "fbpage: " + c.reason.substr(0, space + 1) + dir.path() + "/AREA" +
                                                    c.reason.substr(space + 1, colon - space - 1) +
                                                    c.reason.substr(colon) + "\n");
}

// The .shd is 544 + 256 = 800 bytes long, so offset 800 is just past the end, and 800 - 69 = 731
// leaves one byte too few for a header's 70-byte fixed part. In field_past_its_length the length
// covers the fixed part, a 4-byte field head, the 8 bytes of "Beta.zip", another field head and
// only 3 of the 6 bytes of "second". The offset 0xFFFFFF00 is 4294967040, so adding a length to it
// in 32 bits could wrap.
INSTANTIATE_TEST_SUITE_P(
    Rows, DamagedBaseTest,
    ::testing::Values(
        DamageCase{"empty_base_header", [](SmbBaseBytes& b) { b.shd.clear(); }, "", Place::kReadBaseHeader, 100,
                   "cannot read .shd: the base header is cut short"},
        DamageCase{"short_base_header", [](SmbBaseBytes& b) { b.shd.resize(31); }, "", Place::kReadBaseHeader, 100,
                   "cannot read .shd: the base header is cut short"},
        DamageCase{"not_an_smb_id", [](SmbBaseBytes& b) { b.shd[0] = 'X'; }, "", Place::kReadBaseHeader, 100,
                   "cannot read .shd: no base id"},
        DamageCase{"old_version", [](SmbBaseBytes& b) { Put16(b.shd, 4, 0x0102); }, "", Place::kReadBaseHeader, 100,
                   "cannot read .shd: the base's version is too old"},
        DamageCase{"message_base", [](SmbBaseBytes& b) { Put16(b.shd, 30, 0x0002); }, "", Place::kReadBaseHeader, 100,
                   "cannot read .shd: not a file base"},
        DamageCase{"offset_past_the_end", [](SmbBaseBytes& b) { Put32(b.sid, 128 + 8, 800); }, "",
                   Place::kFindFileHeader, 100, "cannot read .shd: a file header past the end of the file at offset 800"},
        DamageCase{"fixed_part_across_the_end", [](SmbBaseBytes& b) { Put32(b.sid, 128 + 8, 800 - 69); }, "",
                   Place::kFindFileHeader, 100, "cannot read .shd: a file header past the end of the file at offset 731"},
        DamageCase{"offset_before_the_first_header", [](SmbBaseBytes& b) { Put32(b.sid, 128 + 8, 31); }, "",
                   Place::kFindFileHeader, 100, "cannot read .shd: a file header before the first header at offset 31"},
        DamageCase{"bad_header_id", [](SmbBaseBytes& b) { b.shd[288] = 'M'; }, "", Place::kReadFileHeader, 100,
                   "cannot read .shd: no file header at offset 288"},
        DamageCase{"message_header", [](SmbBaseBytes& b) { Put16(b.shd, 544 + 4, 0); }, "", Place::kReadFileHeader,
                   100, "cannot read .shd: the header is not a file's at offset 544"},
        DamageCase{"length_short_of_the_descriptors", [](SmbBaseBytes& b) { Put16(b.shd, 288 + 8, 75); }, "",
                   Place::kReadFileHeader, 100,
                   "cannot read .shd: the header's length is too small for its data fields at offset 288"},
        DamageCase{"field_past_its_length",
                   [](SmbBaseBytes& b) { Put16(b.shd, 544 + 8, static_cast<std::uint16_t>(70 + 4 + 8 + 4 + 3)); }, "",
                   Place::kReadHeaderFields, 100,
                   "cannot read .shd: a header field runs past the header's length at offset 544"},
        DamageCase{"header_past_the_end_of_the_file", [](SmbBaseBytes& b) { b.shd.resize(544 + 80); }, "",
                   Place::kReadHeaderFields, 100,
                   "cannot read .shd: a file header runs past the end of the file at offset 544"},
        DamageCase{"data_field_past_the_end", [](SmbBaseBytes& b) { b.sdt.resize(256 + 6); }, "",
                   Place::kReadDataField, 100, "cannot read .sdt: a data field runs past the end of the file at offset 256"},
        DamageCase{"data_offset_past_the_end", [](SmbBaseBytes& b) { Put32(b.shd, 288 + 0x40, 0xFFFFFF00); }, "",
                   Place::kReadDataField, 100,
                   "cannot read .sdt: a data field runs past the end of the file at offset 4294967040"},
        DamageCase{"headers_missing", [](SmbBaseBytes&) {}, ".shd", Place::kOpenBaseHeaders, 2,
                   "cannot open .shd: No such file or directory"},
        DamageCase{"index_missing", [](SmbBaseBytes&) {}, ".sid", Place::kOpenBaseIndex, 2,
                   "cannot open .sid: No such file or directory"},
        DamageCase{"data_missing", [](SmbBaseBytes&) {}, ".sdt", Place::kOpenBaseData, 2,
                   "cannot open .sdt: No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });

struct OddCase {
  const char* name;
  void (*edit)(SmbBaseBytes&);
  // In listing order, not upload order.
  std::vector<std::string> names;
};

class OddButSoundBaseTest : public ::testing::TestWithParam<OddCase> {};

TEST_P(OddButSoundBaseTest, ListsWhatIsThere) {
  TempDir dir;
  SmbBaseBytes bytes = ThreeFiles();
  GetParam().edit(bytes);
  testing::WriteSmbBase(dir.path(), "AREA", bytes);
  const AreaRead read = ReadArea(dir / "AREA");
  ASSERT_FALSE(read.failure.failed()) << platform::ReasonLine(read.failure);
  EXPECT_EQ(Names(read), GetParam().names);
}

// Each edit leaves a base that still reads. The index cut takes one byte from Beta.zip's record,
// which then does not count. A total of 1 keeps only the first index record, GAMMA.ZIP, while a
// total beyond the index is limited by the index's real length. The zeroed number belongs to
// alpha.zip's record, and the deleted header at 32 is GAMMA.ZIP's.
INSTANTIATE_TEST_SUITE_P(
    Rows, OddButSoundBaseTest,
    ::testing::Values(
        OddCase{"as_written", [](SmbBaseBytes&) {}, {"alpha.zip", "Beta.zip", "GAMMA.ZIP"}},
        OddCase{"index_cut_inside_its_third_record", [](SmbBaseBytes& b) { b.sid.resize(2 * 128 + 127); },
                {"alpha.zip", "GAMMA.ZIP"}},
        OddCase{"fewer_total_files_than_records", [](SmbBaseBytes& b) { Put32(b.shd, 12, 1); }, {"GAMMA.ZIP"}},
        OddCase{"total_files_far_beyond_the_index", [](SmbBaseBytes& b) { Put32(b.shd, 12, 0xFFFFFFFF); },
                {"alpha.zip", "Beta.zip", "GAMMA.ZIP"}},
        OddCase{"record_numbered_zero", [](SmbBaseBytes& b) { Put32(b.sid, 128 + 12, 0); }, {"Beta.zip", "GAMMA.ZIP"}},
        OddCase{"deleted_header_in_the_index", [](SmbBaseBytes& b) { Put16(b.shd, 32 + 10, 0x8010); },
                {"alpha.zip", "Beta.zip"}},
        OddCase{"deleted_header_with_a_bad_length", [](SmbBaseBytes& b) {
                  Put16(b.shd, 32 + 10, 0x8010);
                  // In a live header a length this small is a failure. The deleted mark must
                  // therefore be looked at before the length is checked.
                  Put16(b.shd, 32 + 8, 0);
                }, {"alpha.zip", "Beta.zip"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EntryTest, NamesAndTextsAreCutAsThePageNeedsThem) {
  TempDir dir;
  // The s suffix keeps the bytes after each NUL; a plain literal would end there. The index names
  // z and zz hold the entries in upload order, so they can be checked by position.
  SmbBaseBytes bytes = testing::BuildSmbBase({
      {.name = std::string(300, 'n'), .summary = "sum\0hidden"s, .text = "\x01+\x1b[0m\xb0 kept\0after"s},
      {.name = "name\0.zip"s, .summary = std::string(256, 's'), .text = "compressed", .indexName = "z"},
      {.name = "with space", .text = "\0hidden"s, .indexName = "zz"},
  });
  bytes.sdt[256] = '\x09';  // the second text's translation word: LZH
  testing::WriteSmbBase(dir.path(), "AREA", bytes);
  const AreaRead read = ReadArea(dir / "AREA");
  ASSERT_FALSE(read.failure.failed()) << platform::ReasonLine(read.failure);
  ASSERT_EQ(read.entries.size(), 3u);
  EXPECT_EQ(read.entries[0].name, std::string(255, 'n'));
  EXPECT_EQ(read.entries[0].description, "sum");
  EXPECT_EQ(read.entries[0].text, "\x01+\x1b[0m\xb0 kept");  // codes stay as they are
  EXPECT_EQ(read.entries[1].name, "name");
  EXPECT_EQ(read.entries[1].description, std::string(255, 's'));
  // The stored bytes are plain text, but the translation word alone decides that they are not
  // shown.
  EXPECT_EQ(read.entries[1].text, "");  // translated text: none
  EXPECT_EQ(read.entries[2].text, "");  // empty text: none
}

// The data file matters only once an entry has a text. The data_missing row above fails because
// its base has texts.
TEST(EntryTest, NoDataFileIsNeededWithoutTexts) {
  TempDir dir;
  testing::WriteSmbBase(dir.path(), "AREA", testing::BuildSmbBase({{.name = "A.ZIP"}, {.name = "B.ZIP"}}));
  std::filesystem::remove(dir / "AREA.sdt");
  const AreaRead read = ReadArea(dir / "AREA");
  ASSERT_FALSE(read.failure.failed()) << platform::ReasonLine(read.failure);
  EXPECT_EQ(Names(read), (std::vector<std::string>{"A.ZIP", "B.ZIP"}));
}

TEST(EntryTest, IndexNameStandsInForAMissingSubject) {
  TempDir dir;
  SmbBaseBytes bytes = testing::BuildSmbBase({{.name = "FULL NAME.ZIP", .indexName = "INDEX.ZIP"}});
  // The first header starts at 32 and its first field follows the 70-byte fixed part, so this is
  // the low byte of that field's type.
  bytes.shd[32 + 70] = 0x10;  // the SUBJECT field becomes an author field
  testing::WriteSmbBase(dir.path(), "AREA", bytes);
  EXPECT_EQ(Names(ReadArea(dir / "AREA")), std::vector<std::string>{"INDEX.ZIP"});
}

// Writes a base of files with these index names in upload order and checks
// that it lists them by folded name, ties in upload order.
void ExpectIndexOrder(const std::vector<std::string>& names) {
  std::vector<SmbTestFile> files;
  std::vector<std::string> indexNames;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The index keeps 64 bytes, so names that differ only after them count as ties.
    indexNames.push_back(names[i].substr(0, 64));
    // The header name carries the upload number and the index name carries the sort key. The
    // listing then shows which file went where, even among equal index names.
    files.push_back({.name = "file " + std::to_string(i), .indexName = names[i]});
  }
  TempDir dir;
  testing::WriteSmbBase(dir.path(), "AREA", testing::BuildSmbBase(files));
  const AreaRead read = ReadArea(dir / "AREA");
  ASSERT_FALSE(read.failure.failed()) << platform::ReasonLine(read.failure);

  std::vector<std::size_t> want(files.size());
  for (std::size_t i = 0; i < want.size(); ++i) want[i] = i;
  // Sorts the upload numbers rather than the names. They start in rising order, so a stable sort
  // leaves ties in upload order.
  std::stable_sort(want.begin(), want.end(), [&](std::size_t a, std::size_t b) {
    return Folded(indexNames[a]) < Folded(indexNames[b]);  // bytes compare unsigned in std::string
  });
  std::vector<std::string> wantNames;
  for (std::size_t i : want) wantNames.push_back("file " + std::to_string(i));
  EXPECT_EQ(Names(read), wantNames);
}

TEST(OrderTest, FoldedIndexNamesThenIndexOrder) {
  // Long runs of equal prefixes, equal names in other cases, names that are
  // prefixes of others, bytes above 0x7F and names that fill all 64 bytes.
  std::vector<std::string> names;
  // 60 bytes, so that one letter and three more bytes fill the 64 exactly.
  const std::string long64 = std::string(60, 'x');
  for (int i = 0; i < 600; ++i) {
    switch (i % 6) {
      // Cases 0 and 1 tie once folded: file0.zip at 0 and FILE0.ZIP at 37, for example.
      case 0: names.push_back("file" + std::to_string(i % 37) + ".zip"); break;
      case 1: names.push_back("FILE" + std::to_string(i % 37) + ".ZIP"); break;
      case 2: names.push_back("fil"); break;
      case 3: names.push_back(long64 + std::string(1, static_cast<char>('A' + i % 3)) + "yyy"); break;
      case 4: names.push_back(long64 + std::string(1, static_cast<char>('a' + i % 3)) + "yy\xe9"); break;
      case 5: names.push_back("\xe9t\xe9" + std::to_string(i % 5)); break;
    }
  }
  ExpectIndexOrder(names);
}

TEST(OrderTest, ManyNamesAgreeingInPairsAllOverALargeIndex) {
  // 3,000 pairs agreeing in their first four bytes (more pairs than are
  // ordered at once), a third of them in their first eight too, each pair's
  // two files far apart in the index.
  std::vector<std::string> names(6000);
  for (std::size_t i = 0; i < 3000; ++i) {
    char first[32], second[32];
    // Every third pair shares the hyphen and so agrees through "mid", as in 0003-mid3.zip and
    // 0003-MID3.ZIP, which tie completely. Pair 1 parts at the fifth byte: 0001bmid1.zip against
    // 0001zMID1.ZIP.
    const char middle = i % 3 == 0 ? '-' : static_cast<char>('a' + i % 26);
    std::snprintf(first, sizeof first, "%04zu%cmid%zu.zip", i, middle, i % 11);
    std::snprintf(second, sizeof second, "%04zu%sMID%zu.ZIP", i, i % 3 == 0 ? "-" : "z", i % 7);
    // 7919 has no common factor with 6000, so the two assignments fill each of the 6,000 places
    // exactly once. The files of a pair lie 3,000 places apart.
    names[(i * 7919) % 6000] = first;
    names[(i * 7919 + 3000) % 6000] = second;
  }
  ExpectIndexOrder(names);
}

TEST(OrderTest, MoreNamesAgreeingThanAreReadAtOnce) {
  // 5,000 names with one beginning, their next bytes in no order, and ties.
  std::vector<std::string> names;
  for (std::size_t i = 0; i < 5000; ++i) {
    char name[32];
    // The number repeats every 1,237 names, so files 0, 1237 and 2474 tie. The closing x makes
    // same12x come before same1x, since the names compare as bytes and not as numbers.
    std::snprintf(name, sizeof name, "same%zux", (i * 7919) % 1237);
    names.push_back(name);
  }
  ExpectIndexOrder(names);
}

TEST(LockTest, HeldLockMakesTheBaseBusyAfterTheRetry) {
  TempDir dir;
  testing::WriteSmbBase(dir.path(), "AREA", ThreeFiles());
  SmbWriteLock lock(dir / "AREA.shd");
  ASSERT_TRUE(lock.held());
  const auto start = std::chrono::steady_clock::now();
  const AreaRead read = ReadArea(dir / "AREA", kShortRetry);
  // Only the lower bound is checked; a slow machine may take longer.
  EXPECT_GE(std::chrono::steady_clock::now() - start, kShortRetry);
  ASSERT_TRUE(read.failure.failed());
  EXPECT_EQ(read.failure.place, Place::kLockBaseHeaders);
  EXPECT_EQ(read.failure.status.error, 5);
  EXPECT_EQ(platform::ReasonLine(read.failure), "fbpage: cannot lock " + dir / "AREA.shd" + ": file base is busy\n");
}

TEST(LockTest, ReadsOnceTheLockIsGivenUp) {
  TempDir dir;
  testing::WriteSmbBase(dir.path(), "AREA", ThreeFiles());
  SmbWriteLock lock(dir / "AREA.shd");
  ASSERT_TRUE(lock.held());
  std::thread release([&lock] {
    // Long enough for the read to meet the held lock first, and far shorter than the five seconds
    // it may keep trying.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    lock.Release();
  });
  const AreaRead read = ReadArea(dir / "AREA", std::chrono::seconds(5));
  // Joined before the ASSERT, which may return from the test. Destroying a thread that has not
  // been joined ends the program, and this one also uses the local lock.
  release.join();
  ASSERT_FALSE(read.failure.failed()) << platform::ReasonLine(read.failure);
  EXPECT_EQ(read.entries.size(), 3u);
}

TEST(LockTest, TheBbsCannotWriteWhileTheAreaIsOpen) {
  TempDir dir;
  testing::WriteSmbBase(dir.path(), "AREA", ThreeFiles());
  Area area;
  ASSERT_FALSE(OpenArea(dir / "AREA", area, kShortRetry).failed());
  // The lock is a temporary that is destroyed at the end of the statement. The area holds its own
  // lock from OpenArea until CloseArea, so the same attempt succeeds only after the close.
  EXPECT_FALSE(SmbWriteLock(dir / "AREA.shd").held());
  ASSERT_FALSE(CloseArea(area).failed());
  EXPECT_TRUE(SmbWriteLock(dir / "AREA.shd").held());
}

// The current fixture with one of its files cut to `size` bytes.
AreaRead ReadCut(const std::string& extension, std::size_t size) {
  // A fresh copy for each call, because the cut destroys the file and the fixture itself must stay
  // whole.
  TempDir dir;
  const std::string base = CopyFixture("smb-current", dir.path());
  std::filesystem::resize_file(base + extension, size);
  return ReadArea(base);
}

TEST(CutTest, HeadersCutAtEveryByte) {
  const std::string shd = ReadWholeFile(kFixtures + "smb-current/testarea.shd");
  // The last byte any live header needs: readme.1st's header at 1312, 134 bytes.
  const std::size_t needed = 1312 + 134;
  for (std::size_t size = 0; size < shd.size(); ++size) {
    const AreaRead read = ReadCut(".shd", size);
    // From 1312 + 134 = 1446 bytes on, what is cut away belongs to no listed file, so the area
    // reads as if whole.
    if (size >= needed) {
      EXPECT_FALSE(read.failure.failed()) << size;
      continue;
    }
    ASSERT_TRUE(read.failure.failed()) << size;
    EXPECT_EQ(read.failure.status.error, 100) << size;
    const Place place = read.failure.place;
    EXPECT_TRUE(size < 32 ? place == Place::kReadBaseHeader
                          : place == Place::kFindFileHeader || place == Place::kReadHeaderFields)
        << size << " " << platform::ReasonLine(read.failure);
  }
}

TEST(CutTest, IndexCutAtEveryByteListsItsWholeRecords) {
  const std::string sid = ReadWholeFile(kFixtures + "smb-current/testarea.sid");
  for (std::size_t size = 0; size <= sid.size(); ++size) {
    const AreaRead read = ReadCut(".sid", size);
    ASSERT_FALSE(read.failure.failed()) << size;
    // Each index record of this fixture is a listed file, so 639 bytes give 4 entries and 640 give
    // 5. A partial record is no failure.
    EXPECT_EQ(read.entries.size(), size / 128) << size;
  }
}

TEST(CutTest, DataCutAtEveryByte) {
  const std::string sdt = ReadWholeFile(kFixtures + "smb-current/testarea.sdt");
  // Text fields end at 103 (0x000), 256 + 91, 768 + 276 and 1280 + 16.
  for (std::size_t size = 0; size <= sdt.size(); ++size) {
    const AreaRead read = ReadCut(".sdt", size);
    // The last text ends at 1296: two bytes of translation word and the 14 of "Only one line."
    // after 1280. One byte less must fail, while padding behind it may be missing.
    if (size >= 1280 + 16) {
      EXPECT_FALSE(read.failure.failed()) << size;
      continue;
    }
    ASSERT_TRUE(read.failure.failed()) << size;
    EXPECT_EQ(read.failure.place, Place::kReadDataField) << size;
    EXPECT_EQ(read.failure.status.error, 100) << size;
  }
}

}  // namespace
}  // namespace fbpage::smb
