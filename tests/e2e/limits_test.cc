// Whole runs at the edges of what the file base and the configuration can
// hold: the largest index the 24-bit data offset reaches, the largest
// extended description, area lines at the 255-character limit, and every
// byte value in every text that reaches a page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "e2e_fixture.h"
#include "html_reference.h"

namespace fbpage::testing {
namespace {

std::string Grouped(std::uint64_t number) {
  std::string digits = std::to_string(number);
  for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, 1, ',');
  return digits;
}

std::string Heading(const std::string& title) {
  return CrLfLines({"<head><title>" + title + "</title></head>", "<body><h2><center>" + title + "</center></h2>"});
}

// Texts from the file base are HTML-escaped on the page.
std::string Html(std::string_view text) { return HtmlEscapedByteByByte(text); }

// A file name in a link is percent-encoded outside the bytes a URL path keeps.
std::string Href(std::string_view name) {
  const std::string_view keep = "-._~!$&'()*+,;=:@";
  std::string encoded;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || keep.find(c) != std::string_view::npos) {
      encoded += c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", byte);
      encoded += hex;
    }
  }
  return Html(encoded);
}

// A page line holds all of its parts, however long.
std::string LinkLine(const std::string& prefix, const std::string& name, const std::string& shownSize) {
  return "<pre><a href=\"" + prefix + Href(name) + "\">" + Html(name) + "</a>     filesize: <b>" + Html(shownSize) +
         "</b></pre>";
}

// Writes `bytes` at `position` of a file, making it at least `size` long;
// the gap stays a hole, so huge offsets cost no disk.
void WriteAt(const std::string& path, std::uint64_t size, std::uint64_t position, const std::string& bytes) {
  { std::ofstream create(path, std::ios::binary | std::ios::app); }
  std::filesystem::resize_file(path, size);
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(static_cast<std::streamoff>(position));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(file.good());
}

using Limits = Site;

TEST_F(Limits, IndexOfEveryDataRecordThe24BitOffsetReaches) {
  // 142,179 whole data records fit below 2^24 bytes; record i says size i.
  constexpr std::uint32_t kRecords = 142179;
  std::string ixb, dat, page = Heading("Big");
  ixb.reserve(kRecords * 22);
  dat.reserve(kRecords * 118);
  for (std::uint32_t i = 0; i < kRecords; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%07u.TXT", i);
    ixb += IndexRecordBytes(NameField(name), i * 118);
    dat += DataRecordBytes(std::to_string(i), "", ' ');
    page += CrLfLines({"<hr>", LinkLine("/dl/", name, Grouped(i)), "<br>"});
  }
  ASSERT_EQ(std::uint64_t{kRecords - 1} * 118 + 118, 16777122u);  // the last record ends below 2^24
  // The file count and the byte total do not wrap.
  page += CrLfLines({"<hr>", "<pre>total files: <b>142179</b>    total bytes: <b>10,107,362,931</b></pre>",
                     "<hr>", "</body>"});
  WriteFileBase(dir_ / "base", "BIG", {ixb, dat, ""});
  Configure({"BIG big.htm /dl/ Big"});

  const RunResult run = Run();
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_TRUE(Page("big.htm") == page) << "the page differs from the expected " << page.size() << " bytes";
}

TEST_F(Limits, HighestDataOffsetFindsItsRecordAndBlock) {
  // Offset 0xFFFFFF is data record 142,179, whose block starts at 72,795,648.
  WriteWholeFile(Base("TOP.ixb"), IndexRecordBytes(NameField("TOP.ZIP"), 0xFFFFFF));
  WriteAt(Base("TOP.dat"), 0xFFFFFF + 118, 0xFFFFFF, DataRecordBytes("7", "unused", '!'));
  WriteAt(Base("TOP.exb"), 142180 * 512, 142179 * 512, ExtendedBlock({"top line"}));
  Configure({"TOP top.htm /dl/ Top"});

  const RunResult run = Run();
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_EQ(Page("top.htm"),
            Heading("Top") + CrLfLines({"<hr>", LinkLine("/dl/", "TOP.ZIP", "7"), "top line<br>", "<hr>",
                                        "<pre>total files: <b>1</b>    total bytes: <b>7</b></pre>", "<hr>",
                                        "</body>"}));
}

// A description is its own block: 50 lines fit, and lines of 255 bytes
// with their references and "<br>" whole; a longer text shows its first
// 512 bytes.
TEST_F(Limits, FiftyLinesAndLinesOf255CharactersInABlock) {
  std::vector<std::string> fifty;
  for (int i = 0; i < 51; ++i) fifty.push_back(std::string(7, static_cast<char>('A' + i % 26)) + '|');
  const std::vector<std::string> wide = {std::string(255, '\xB1'), std::string(255, '&')};
  const std::vector<std::string> over = {std::string(255, 'a'), std::string(255, 'b'), "next block"};
  Area("LONG", {{"FIFTY.TXT", "1", "", fifty}, {"WIDE.TXT", "2", "", wide}, {"OVER.TXT", "3", "", over}});
  Configure({"LONG long.htm /dl/ Long"});

  const RunResult run = Run();
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  std::vector<std::string> expected = {"<hr>", LinkLine("/dl/", "FIFTY.TXT", "1")};
  for (int i = 0; i < 50; ++i) expected.push_back(fifty[i] + "<br>");  // the 51st is dropped
  expected.push_back("<hr>");
  expected.push_back(LinkLine("/dl/", "WIDE.TXT", "2"));
  for (const std::string& line : wide) expected.push_back(Html(line) + "<br>");
  expected.push_back("<hr>");
  expected.push_back(LinkLine("/dl/", "OVER.TXT", "3"));
  expected.push_back(over[0] + "<br>");
  expected.push_back(over[1] + "<br>");  // 255 + CR LF + 255 = 512: the block ends here
  for (const std::string& line : {std::string("<hr>"), std::string("<pre>total files: <b>3</b>    total bytes: <b>6</b></pre>"),
                                  std::string("<hr>"), std::string("</body>")}) {
    expected.push_back(line);
  }
  EXPECT_EQ(Page("long.htm"), Heading("Long") + CrLfLines(expected));
}

TEST_F(Limits, AreaLinesOf255And256Characters) {
  // Spaces between the tokens make the lines long; the title's last letter
  // stands at character 255 or 256.
  const auto line = [](const std::string& code, std::size_t length) {
    const std::string tail = " " + code + ".htm /dl/ Title X";
    return code + std::string(length - code.size() - tail.size(), ' ') + tail;
  };
  ASSERT_EQ(line("FIT", 255).size(), 255u);
  ASSERT_EQ(line("CUT", 256).size(), 256u);
  Area("FIT", {{"A.TXT", "1", "a", {}}});
  Area("CUT", {{"A.TXT", "1", "a", {}}});
  Configure({line("FIT", 255), line("CUT", 256)});

  const RunResult run = Run();
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_TRUE(Page("index.htm").ends_with(
      CrLfLines({"<a href=\"FIT.htm\">Title X</a>", "<a href=\"CUT.htm\">Title</a>", "</body>"})));
  EXPECT_TRUE(Page("FIT.htm").starts_with(Heading("Title X")));
  EXPECT_TRUE(Page("CUT.htm").starts_with(Heading("Title")));
}

// A page name and a title that fill an area line make index and heading
// lines past 255 bytes; they hold their closing tags.
TEST_F(Limits, LinesOfLongConfigurationTextsAreWhole) {
  const std::string page = std::string(110, 'p').append(".htm");
  const std::string title = std::string(120, 't').append("<i>T</i>");
  const std::string areaLine = "AREA " + page + " /dl/ " + title;
  ASSERT_LE(areaLine.size(), 255u);
  Area("AREA", {{"A.TXT", "1", "a", {}}});
  Configure({areaLine});

  const RunResult run = Run();
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  const std::string link = "<a href=\"" + page + "\">" + title + "</a>";
  ASSERT_GT(link.size(), 255u);
  EXPECT_TRUE(Page("index.htm").ends_with(CrLfLines({link, "</body>"})));
  EXPECT_TRUE(Page(page).starts_with(Heading(title)));
}

// Bytes 0x00 to 0xFF, in four runs of 64, without those `field` cannot hold.
std::string Bytes(int run, std::string_view without) {
  std::string bytes;
  for (int b = run * 64; b < run * 64 + 64; ++b) {
    if (without.find(static_cast<char>(b)) == std::string_view::npos) bytes += static_cast<char>(b);
  }
  return bytes;
}

// The runs of part 0 hold the only display codes: 0x01 takes 0x02 with it,
// and ESC, followed by 0x1C and not "[", goes alone. Sizes and names keep them.
std::string WithoutCodesOfPart0(std::string text) {
  for (const std::string_view code : {std::string_view("\x01\x02"), std::string_view("\x1b")}) {
    if (const std::size_t at = text.find(code); at != std::string::npos) text.erase(at, code.size());
  }
  return text;
}

// `text` cut into pieces of `width`, the last one padded with `pad`.
std::vector<std::string> Pieces(const std::string& text, std::size_t width, char pad) {
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < text.size(); at += width) {
    std::string piece = text.substr(at, width);
    piece.resize(width, pad);
    pieces.push_back(piece);
  }
  return pieces;
}

TEST_F(Limits, EveryByteValueInEveryTextGoesIntoThePages) {
  using namespace std::string_literals;
  // What each text cannot hold: a line end or Ctrl-Z in the configuration
  // and the .exb, a space between tokens and in a name, ETX in the record
  // fields, NUL at the end of an extended description.
  const std::string lineEnds = "\r\n\x1A"s;
  std::vector<std::string> areaLines, links;
  for (int part = 0; part < 4; ++part) {
    SCOPED_TRACE(part);
    const std::string code = std::string("C") + std::to_string(part);
    const std::string prefix = std::string("/") + Bytes(part, lineEnds + " ") + "/";
    const std::string title = std::string("T") + Bytes(part, lineEnds) + "T";
    const std::vector<std::string> names = Pieces(Bytes(part, " "), 11, 'n');
    const std::vector<std::string> sizes = Pieces(Bytes(part, "\x03"), 9, 's');
    const std::vector<std::string> descriptions = Pieces(Bytes(part, "\x03"), 58, 'd');
    const std::string extended = Bytes(part, lineEnds + '\0');

    std::vector<TestFile> files;
    std::string entries;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      TestFile file{i < names.size() ? names[i] : "PLAINTXTTXT", sizes[i],
                    i < descriptions.size() ? descriptions[i] : "plain", {}, true};
      if (i == 0) file.extended = {extended};
      files.push_back(file);
      const std::string name = file.name.substr(0, 8) + "." + file.name.substr(8);
      const std::string shownSize = sizes[i].substr(0, 3) + "," + sizes[i].substr(3, 3) + "," + sizes[i].substr(6);
      entries += CrLfLines({"<hr>", LinkLine(prefix, name, shownSize),
                            Html(WithoutCodesOfPart0(i == 0 ? extended : file.description)) + "<br>"});
    }
    Area(code, files);
    areaLines.push_back(code + " " + code + ".htm " + prefix + " " + title);
    links.push_back("<a href=\"" + code + ".htm\">" + title + "</a>");

    Configure(areaLines);
    const RunResult run = Run();
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
    const std::string page = Page(code + ".htm");
    const std::string expected =
        Heading(title) + entries + "<hr>\r\n<pre>total files: <b>" + std::to_string(files.size()) + "</b>";
    const auto differ = std::mismatch(expected.begin(), expected.end(), page.begin(), page.end());
    const std::size_t at = static_cast<std::size_t>(differ.first - expected.begin());
    EXPECT_EQ(at, expected.size()) << "the page differs from byte " << at << ": "
                                   << ::testing::PrintToString(page.substr(at > 20 ? at - 20 : 0, 60)) << " instead of "
                                   << ::testing::PrintToString(expected.substr(at > 20 ? at - 20 : 0, 60));
  }
  EXPECT_EQ(Page("index.htm"),
            CrLfLines({"<head><title>File Area Listing</title></head>",
                       "<body><h2><center>File Area Listing</center></h2><br>"}) +
                CrLfLines(links) + "</body>\r\n");
}

}  // namespace
}  // namespace fbpage::testing
