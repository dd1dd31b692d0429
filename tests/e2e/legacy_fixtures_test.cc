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

const std::filesystem::path kShared = FBPAGE_SHARED_DIR;

// Copies DIRECTORY/STEM.{ixb,dat,exb} into the file base directory as CODE.*.
void CopyArea(const std::filesystem::path& directory, const std::string& stem, const std::string& code,
              const std::string& baseDir) {
  for (const char* extension : {".ixb", ".dat", ".exb"}) {
    WriteWholeFile(baseDir + "/" + code + extension, ReadWholeFile(directory / (stem + extension)));
  }
}

std::vector<std::string> LinesOf(const std::string& page) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < page.size();) {
    const std::size_t end = page.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(page.substr(at));  // no line end: shows as a bad last line
      break;
    }
    lines.push_back(page.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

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
  CopyArea(kShared / "fixtures/legacy", "testarea", "TESTAREA", BaseDir());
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
  EXPECT_EQ(LinesOf(Page("test.htm")), expected);
  EXPECT_EQ(Page("test.htm"), CrLfLines(expected));
}

bool IsPlainAscii(const std::string& line) {
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t') || byte >= 0x7F) return false;
  }
  return true;
}

// Each area of the corpus: the run ends with status 0, and every page line
// ends as its kind must, in the order a page holds them, in ASCII only.
TEST_F(LegacyFixtures, EveryCorpusAreaGivesAWellFormedPage) {
  const std::filesystem::path corpus = kShared / "fixtures/corpus/legacy";
  std::vector<std::string> areaLines, codes;
  std::vector<std::uintmax_t> records;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    // Built without a literal in front (GCC 12 warns wrongly about a literal plus a temporary string).
    const std::string code = entry.path().filename().string().insert(0, 1, 'L');
    CopyArea(entry.path(), "area", code, BaseDir());
    areaLines.push_back(code + " " + code + ".htm /dl/ Area " + code);
    codes.push_back(code);
    records.push_back(std::filesystem::file_size(entry.path() / "area.ixb") / 22);
  }
  ASSERT_EQ(codes.size(), 60u);
  Configure(areaLines);
  const RunResult run = Run();
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;

  for (std::size_t i = 0; i < codes.size(); ++i) {
    SCOPED_TRACE(codes[i]);
    const std::string page = Page(codes[i] + ".htm");
    ASSERT_TRUE(page.ends_with("\r\n"));
    const std::vector<std::string> lines = LinesOf(page);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "<head><title>Area " + codes[i] + "</title></head>");
    EXPECT_EQ(lines[1], "<body><h2><center>Area " + codes[i] + "</center></h2>");
    std::size_t at = 2, entries = 0;
    while (at + 4 < lines.size()) {
      ASSERT_EQ(lines[at], "<hr>") << "line " << at;
      ASSERT_TRUE(lines[at + 1].starts_with("<pre><a href=\"/dl/")) << lines[at + 1];
      ASSERT_TRUE(lines[at + 1].ends_with("</b></pre>")) << lines[at + 1];
      at += 2;
      std::size_t described = 0;
      for (; at < lines.size() && lines[at] != "<hr>"; ++at, ++described) {
        ASSERT_TRUE(lines[at].ends_with("<br>")) << "line " << at << ": " << lines[at];
      }
      EXPECT_GE(described, 1u);
      EXPECT_LE(described, 50u);
      ++entries;
    }
    EXPECT_EQ(entries, records[i]);
    ASSERT_EQ(lines.size(), at + 4);
    EXPECT_EQ(lines[at], "<hr>");
    EXPECT_TRUE(lines[at + 1].starts_with("<pre>total files: <b>" + std::to_string(records[i]) + "</b>"));
    EXPECT_TRUE(lines[at + 1].ends_with("</b></pre>"));
    EXPECT_EQ(lines[at + 2], "<hr>");
    EXPECT_EQ(lines[at + 3], "</body>");
    for (const std::string& line : lines) ASSERT_TRUE(IsPlainAscii(line)) << line;
  }
}

}  // namespace
}  // namespace fbpage::testing
