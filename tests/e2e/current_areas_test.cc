// Runs over current-format file bases: the two sample areas the BBS's own
// library wrote, their pages written out here line by line from what the
// library reads back; every area of the corpus; the choice of format area by
// area; and bases that are odd but sound.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "smb_writer.h"
#include "test_text.h"

namespace fbpage::testing {
namespace {

const std::filesystem::path kFixtures = FBPAGE_FIXTURES_DIR;
const std::vector<std::string> kCurrentFiles = {".shd", ".sid", ".sdt"};

class CurrentAreas : public Site {
 public:
  std::string BaseDir() const { return dir_ / "base"; }
  void SmbArea(const std::string& code, const std::vector<SmbTestFile>& files) {
    WriteSmbBase(BaseDir(), code, BuildSmbBase(files));
  }
  // Area AREA with one file of size 1, in either format.
  void LegacyFiles() { Area("AREA", {{"LEGACY.ZIP", "1", "legacy", {}}}); }
  void CurrentFiles() { SmbArea("AREA", {{.name = "current.zip", .summary = "current", .size = 1}}); }
};

struct SampleCase {
  const char* name;
  const char* directory;
  std::string noextSize;  // 5,000,000,000 needs the index's upper 16 bits
  std::string totalBytes;
};

void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.name; }

class SampleAreas : public CurrentAreas, public ::testing::WithParamInterface<SampleCase> {};

// From testarea.dump.txt: ordered by index name with A-Z folded ("A Very"
// before "ARCHIVE1"); the 77-byte name whole in the link and its text, the
// index's 64-byte form unseen; ARCHIVE1.ZIP's text in place of its summary,
// its Ctrl-A codes gone and its shades as references; my file.txt has no
// text, so its summary shows; NOEXT has no summary and a text over two
// 256-byte blocks of .sdt; DELETED.ZIP (header at 0x320) is not listed.
TEST_P(SampleAreas, PageAsTheBbsReadsIt) {
  const SampleCase& c = GetParam();
  CopyArea(kFixtures / c.directory, "testarea", "TESTAREA", BaseDir(), kCurrentFiles);
  Configure({"TESTAREA test.htm /dl/ Test area"});
  const RunResult run = Run();
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_EQ(run.out, std::string(kTitleLine) + "processing area: TESTAREA .. done!\r\n");

  const std::string longName = "A Very Long File Name For Testing Purposes - version 2.0 final release.tar.gz";
  const std::string longLink = "A%20Very%20Long%20File%20Name%20For%20Testing%20Purposes%20-%20version%202.0%20final%20"
                               "release.tar.gz";
  const std::vector<std::string> expected = {
      "<head><title>Test area</title></head>",
      "<body><h2><center>Test area</center></h2>",
      "<hr>",
      "<pre><a href=\"/dl/" + longLink + "\">" + longName + "</a>     filesize: <b>5,000</b></pre>",
      "A gzipped tarball whose name is longer than the 64 characters<br>",
      "that the .sid index keeps.<br>",
      "<hr>",
      "<pre><a href=\"/dl/ARCHIVE1.ZIP\">ARCHIVE1.ZIP</a>     filesize: <b>1,200</b></pre>",
      "Sample archive number one<br>",
      "Second line with a CP437 shade &#9617;&#9618;&#9619; and a tab\there<br>",
      "Third and last line<br>",
      "<hr>",
      "<pre><a href=\"/dl/my%20file.txt\">my file.txt</a>     filesize: <b>37</b></pre>",
      "A file with a space in its name<br>",
      "<hr>",
      "<pre><a href=\"/dl/NOEXT\">NOEXT</a>     filesize: <b>" + c.noextSize + "</b></pre>",
      "This entry has no summary, no file on disk (so no hashes), a size over<br>",
      " 4 GiB (so idx.size_ext is used), a 32-bit SMB_COST field as v3.19 wro<br>",
      "te, the anonymous attribute, and an extended description longer than o<br>",
      "ne 256-byte data block, so its data spans two .sdt blocks.<br>",
      "<hr>",
      "<pre><a href=\"/dl/readme.1st\">readme.1st</a>     filesize: <b>16</b></pre>",
      "Only one line.<br>",
      "<hr>",
      "<pre>total files: <b>5</b>    total bytes: <b>" + c.totalBytes + "</b></pre>",
      "<hr>",
      "</body>",
  };
  EXPECT_EQ(PageLines(Page("test.htm")), expected);
  EXPECT_EQ(Page("test.htm"), CrLfLines(expected));
}

// v3.19 kept no upper size bits: NOEXT's 5,000,000,000 bytes wrapped at 2^32.
INSTANTIATE_TEST_SUITE_P(Releases, SampleAreas,
                         ::testing::Values(SampleCase{"Current", "smb-current", "5,000,000,000", "5,000,006,253"},
                                           SampleCase{"V319", "smb-v319", "705,032,704", "705,038,957"}),
                         RowName());

// The file count and the sum of sizes of an area's readback.txt, one
// "=> size N" line per listed file.
void ReadbackTotals(const std::filesystem::path& readback, std::size_t& files, std::uint64_t& bytes) {
  std::ifstream in(readback);
  files = 0;
  bytes = 0;
  for (std::string line; std::getline(in, line);) {
    const std::size_t at = line.find("=> size ");
    if (at == std::string::npos) continue;
    ++files;
    bytes += std::stoull(line.substr(at + 8));
  }
}

std::string Grouped(std::uint64_t value) {
  std::string digits = std::to_string(value);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
  return digits;
}

// Each area of the corpus: the run ends with status 0, every page well
// formed with one entry per file the library lists, and the totals the
// library's sizes add up to, past 32 bits.
TEST_F(CurrentAreas, EveryCorpusAreaGivesAWellFormedPage) {
  const std::filesystem::path corpus = kFixtures / "corpus/smb";
  std::vector<std::string> areaLines, codes;
  std::vector<std::size_t> files;
  std::vector<std::uint64_t> bytes;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    // Built without a literal in front (GCC 12 warns wrongly about a literal plus a temporary string).
    const std::string code = entry.path().filename().string().insert(0, 1, 'S');
    CopyArea(entry.path(), "area", code, BaseDir(), kCurrentFiles);
    areaLines.push_back(code + " " + code + ".htm /dl/ Area " + code);
    codes.push_back(code);
    ReadbackTotals(entry.path() / "readback.txt", files.emplace_back(), bytes.emplace_back());
  }
  ASSERT_EQ(codes.size(), 120u);
  Configure(areaLines);
  const RunResult run = Run();
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;

  bool pastFourGiB = false;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const std::string totals = ExpectWellFormedAreaPage(Page(codes[i] + ".htm"), codes[i], files[i], 70000);
    EXPECT_EQ(totals, "<pre>total files: <b>" + std::to_string(files[i]) + "</b>    total bytes: <b>" +
                          Grouped(bytes[i]) + "</b></pre>");
    pastFourGiB = pastFourGiB || bytes[i] > 0xFFFFFFFFu;
  }
  EXPECT_TRUE(pastFourGiB) << "no total past 32 bits in the corpus";
}

// A legacy area, a current one and one with neither, in one run: each by
// its own format, the missing one reported, all three on the index page.
TEST_F(CurrentAreas, LegacyCurrentAndMissingAreasInOneRun) {
  Area("OLD", {{"OLD.ZIP", "2048", "From the legacy base", {"Legacy line"}}});
  SmbArea("NEW", {{.name = "new file.zip", .summary = "From the current base", .size = 5000000000}});
  Configure({"OLD old.htm /dl/old/ Old area", "NEW new.htm /dl/new/ New area", "GONE gone.htm /dl/ Gone area"});
  const RunResult run = Run();
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_EQ(run.out, std::string(kTitleLine) + "processing area: OLD .. done!\r\n" +
                         "processing area: NEW .. done!\r\n" + "processing area: GONE\rarea: " + Base("GONE") +
                         " doesn't exist!\r\n");
  EXPECT_EQ(Page("old.htm"), CrLfLines({"<head><title>Old area</title></head>",
                                        "<body><h2><center>Old area</center></h2>", "<hr>",
                                        "<pre><a href=\"/dl/old/OLD.ZIP\">OLD.ZIP</a>     filesize: <b>2,048</b></pre>",
                                        "Legacy line<br>", "<hr>",
                                        "<pre>total files: <b>1</b>    total bytes: <b>2,048</b></pre>", "<hr>",
                                        "</body>"}));
  EXPECT_EQ(Page("new.htm"),
            CrLfLines({"<head><title>New area</title></head>", "<body><h2><center>New area</center></h2>", "<hr>",
                       "<pre><a href=\"/dl/new/new%20file.zip\">new file.zip</a>     filesize: <b>5,000,000,000</b></pre>",
                       "From the current base<br>", "<hr>",
                       "<pre>total files: <b>1</b>    total bytes: <b>5,000,000,000</b></pre>", "<hr>", "</body>"}));
  bool exists = true;
  Page("gone.htm", &exists);
  EXPECT_FALSE(exists);
  const std::string index = Page("index.htm");
  for (const char* link : {"<a href=\"old.htm\">Old area</a>", "<a href=\"new.htm\">New area</a>",
                           "<a href=\"gone.htm\">Gone area</a>"}) {
    EXPECT_NE(index.find(link), std::string::npos) << link;
  }
}

struct ChoiceCase {
  const char* name;
  void (*setup)(CurrentAreas& site, const std::string& baseDir);
  std::string firstName;  // of the page's only entry; empty: a missing area
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class FormatChoice : public CurrentAreas, public ::testing::WithParamInterface<ChoiceCase> {};

// Which files make an area current: a .shd with content, under its name in
// any case; an empty .shd, or a directory of that name, leaves the area
// legacy (or missing without an .ixb).
TEST_P(FormatChoice, ReadsTheAreaInItsFormat) {
  const ChoiceCase& c = GetParam();
  c.setup(*this, BaseDir());
  Configure({"AREA area.htm /dl/ Area"});
  const RunResult run = Run();
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  if (c.firstName.empty()) {
    EXPECT_EQ(run.out, std::string(kTitleLine) + "processing area: AREA\rarea: " + Base("AREA") + " doesn't exist!\r\n");
    return;
  }
  EXPECT_EQ(run.out, std::string(kTitleLine) + "processing area: AREA .. done!\r\n");
  const std::vector<std::string> lines = PageLines(Page("area.htm"));
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[3], "<pre><a href=\"/dl/" + c.firstName + "\">" + c.firstName + "</a>     filesize: <b>1</b></pre>");
  EXPECT_EQ(lines.size(), 9u);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FormatChoice,
    ::testing::Values(
        ChoiceCase{"LegacyOnly", [](CurrentAreas& s, const std::string&) { s.LegacyFiles(); }, "LEGACY.ZIP"},
        ChoiceCase{"CurrentOnly", [](CurrentAreas& s, const std::string&) { s.CurrentFiles(); }, "current.zip"},
        ChoiceCase{"LegacyFilesBesideACurrentBaseAreIgnored",
                   [](CurrentAreas& s, const std::string&) {
                     s.LegacyFiles();
                     s.CurrentFiles();
                   },
                   "current.zip"},
        ChoiceCase{"CurrentBaseUnderOtherCase",
                   [](CurrentAreas& s, const std::string& dir) {
                     s.LegacyFiles();
                     s.CurrentFiles();
                     for (const char* extension : {".shd", ".sid", ".sdt"}) {
                       std::filesystem::rename(dir + "/AREA" + extension, dir + "/area" + extension);
                     }
                   },
                   "current.zip"},
        ChoiceCase{"EmptyHeadersBesideLegacyFiles",
                   [](CurrentAreas& s, const std::string& dir) {
                     s.LegacyFiles();
                     s.CurrentFiles();
                     WriteWholeFile(dir + "/AREA.shd", "");
                   },
                   "LEGACY.ZIP"},
        ChoiceCase{"HeadersDirectoryBesideLegacyFiles",
                   [](CurrentAreas& s, const std::string& dir) {
                     s.LegacyFiles();
                     std::filesystem::create_directory(dir + "/AREA.shd");
                   },
                   "LEGACY.ZIP"},
        ChoiceCase{"EmptyHeadersAlone",
                   [](CurrentAreas&, const std::string& dir) { WriteWholeFile(dir + "/AREA.shd", ""); }, ""}),
    RowName());

// A .sid cut inside a record, as a base being written may be: the whole
// records are listed and the run goes on.
TEST_F(CurrentAreas, IndexCutInsideARecordListsItsWholeRecords) {
  SmbBaseBytes bytes = BuildSmbBase({{.name = "a.zip", .summary = "first", .size = 1},
                                     {.name = "b.zip", .summary = "second", .size = 2},
                                     {.name = "c.zip", .summary = "cut off", .size = 4}});
  bytes.sid.resize(2 * 128 + 100);
  WriteSmbBase(BaseDir(), "AREA", bytes);
  Configure({"AREA area.htm /dl/ Area"});
  const RunResult run = Run();
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  const std::vector<std::string> lines = PageLines(Page("area.htm"));
  ASSERT_EQ(lines.size(), 2 + 2 * 3 + 4u);
  EXPECT_EQ(lines[4], "first<br>");
  EXPECT_EQ(lines[7], "second<br>");
  EXPECT_EQ(lines[9], "<pre>total files: <b>2</b>    total bytes: <b>3</b></pre>");
}

}  // namespace
}  // namespace fbpage::testing
