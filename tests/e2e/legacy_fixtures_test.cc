// Runs over file bases written by the BBS's own legacy writer: the sample
// area, whose page is written out here line by line from what the BBS reads
// back, and every area of the corpus, whose pages must be well formed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e_fixture.h"

namespace fbpage::testing {
namespace {

const std::filesystem::path kFixtures = FBPAGE_FIXTURES_DIR;

const std::vector<std::string> kLegacyFiles = {".ixb", ".dat", ".exb"};

class LegacyFixtures : public Site {
 protected:
  std::string BaseDir() const { return dir_ / "base"; }
};

// From testarea.dump.txt: ANON.ZIP is flagged "#" and shows its block; the
// block of ARCHIVE1.ZIP loses its Ctrl-A codes, shows its shades as
// references and not the leftover after its NUL; BIGDESC.TXT's block has no
// NUL and shows its 512 bytes, the last line cut where the block ends;
// ZZLAST.TXT's slot held a deleted file's block, but it is not flagged;
// README keeps its 9-digit credit value and its 58-character description.
TEST_F(LegacyFixtures, SampleAreaAsTheBbsReadsIt) {
  CopyArea(kFixtures / "legacy", "testarea", "TESTAREA", BaseDir(), kLegacyFiles);
  Configure({"TESTAREA test.htm /dl/ Test area"});
  const RunResult run = Run();
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_EQ(run.out, std::string(kTitleLine) + "processing area: TESTAREA .. done!\r\n");

  const std::string padded = " of a long extended description, padded out to fill space.<br>";
  const std::vector<std::string> expected = {
      "<head><title>Test area</title></head>",
      "<body><h2><center>Test area</center></h2>",
      "<hr>",
      "<pre><a href=\"/dl/ANON.ZIP\">ANON.ZIP</a>     filesize: <b>99</b></pre>",
      "Anonymous and extended: byte 113 is '#'<br>",
      "<hr>",
      "<pre><a href=\"/dl/ARCHIVE1.ZIP\">ARCHIVE1.ZIP</a>     filesize: <b>1,200</b></pre>",
      "Sample archive number one<br>",
      "Second line, CP437 shade &#9617;&#9618;&#9619;, ANSI red gone<br>",
      "Third and last line<br>",
      "<hr>",
      "<pre><a href=\"/dl/BIGDESC.TXT\">BIGDESC.TXT</a>     filesize: <b>2,048</b></pre>",
      "Line 01" + padded,
      "Line 02" + padded,
      "Line 03" + padded,
      "Line 04" + padded,
      "Line 05" + padded,
      "Line 06" + padded,
      "Line 07" + padded,
      "Line 08 of a long extended description, pad<br>",
      "<hr>",
      "<pre><a href=\"/dl/LONGFILE.NAM\">LONGFILE.NAM</a>     filesize: <b>5,000</b></pre>",
      "A name longer than 8.3<br>",
      "<hr>",
      "<pre><a href=\"/dl/myfile%20.txt\">myfile .txt</a>     filesize: <b>37</b></pre>",
      "A file with a space in its name<br>",
      "<hr>",
      "<pre><a href=\"/dl/README.\">README.</a>     filesize: <b>123,456,789</b></pre>",
      "Exactly fifty-eight characters of description text here!!!<br>",
      "<hr>",
      "<pre><a href=\"/dl/V1.2.Z\">V1.2.Z</a>     filesize: <b>10</b></pre>",
      "Two dots in the name<br>",
      "<hr>",
      "<pre><a href=\"/dl/ZZLAST.TXT\">ZZLAST.TXT</a>     filesize: <b>64</b></pre>",
      "Added after the removal: reuses the freed .dat slot<br>",
      "<hr>",
      "<pre>total files: <b>8</b>    total bytes: <b>123,465,247</b></pre>",
      "<hr>",
      "</body>",
  };
  EXPECT_EQ(PageLines(Page("test.htm")), expected);
  EXPECT_EQ(Page("test.htm"), CrLfLines(expected));
}

// Each area of the corpus: the run ends with status 0, and every page line
// ends as its kind must, in the order a page holds them, in ASCII only.
TEST_F(LegacyFixtures, EveryCorpusAreaGivesAWellFormedPage) {
  const std::filesystem::path corpus = kFixtures / "corpus/legacy";
  std::vector<std::string> areaLines, codes;
  std::vector<std::uintmax_t> records;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    // Built without a literal in front (GCC 12 warns wrongly about a literal plus a temporary string).
    const std::string code = entry.path().filename().string().insert(0, 1, 'L');
    CopyArea(entry.path(), "area", code, BaseDir(), kLegacyFiles);
    areaLines.push_back(code + " " + code + ".htm /dl/ Area " + code);
    codes.push_back(code);
    records.push_back(std::filesystem::file_size(entry.path() / "area.ixb") / 22);
  }
  ASSERT_EQ(codes.size(), 60u);
  Configure(areaLines);
  const RunResult run = Run();
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;

  for (std::size_t i = 0; i < codes.size(); ++i) {
    ExpectWellFormedAreaPage(Page(codes[i] + ".htm"), codes[i], records[i], 50);
  }
}

}  // namespace
}  // namespace fbpage::testing
