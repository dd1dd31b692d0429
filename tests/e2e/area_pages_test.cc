// Whole runs that write area pages: the page bytes, the console line that
// ends each area, the totals, and what a failed area leaves behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e_fixture.h"

namespace fbpage::testing {
namespace {

// Builds the two lines that open an area page. The title goes in twice exactly as given, so a test
// passes the text it expects in the page. The index page's heading line also ends in a line break
// tag, so the tests write that one out by hand.
std::vector<std::string> Heading(const std::string& title) {
  return {"<head><title>" + title + "</title></head>", "<body><h2><center>" + title + "</center></h2>"};
}

// The leading rule also closes the last entry, which is why entry lists start with a rule but
// don't end with one. Both numbers are strings with their commas already in place, such as
// "3,000".
std::vector<std::string> Closing(const std::string& files, const std::string& bytes) {
  return {"<hr>", "<pre>total files: <b>" + files + "</b>    total bytes: <b>" + bytes + "</b></pre>", "<hr>",
          "</body>"};
}

// Gives the whole expected page, joined by CrLfLines. With no entries it is 2 + 4 = 6 lines; one
// entry of rule, link and description makes 9.
std::string PageOf(const std::string& title, const std::vector<std::string>& entries, const std::string& files,
                   const std::string& bytes) {
  std::vector<std::string> lines = Heading(title);
  lines.insert(lines.end(), entries.begin(), entries.end());
  const std::vector<std::string> closing = Closing(files, bytes);
  lines.insert(lines.end(), closing.begin(), closing.end());
  return CrLfLines(lines);
}

// The href and the visible name are separate arguments because the page encodes them differently:
// percent codes in the address, character references in the text. Nothing is encoded or grouped
// here, so callers pass final forms.
std::string Link(const std::string& href, const std::string& name, const std::string& size) {
  return "<pre><a href=\"" + href + "\">" + name + "</a>     filesize: <b>" + size + "</b></pre>";
}

TEST_F(Site, WorkedExampleIsWrittenByteForByte) {
  Configure({"UPLOADS uploads.htm /dl Uploads"});
  // The initializers run name, size, one-line description, extended lines. TOOLS.ZIP has both
  // kinds of description, and its one-line text must be missing from the page.
  Area("UPLOADS", {{"README.TXT", "1234", "Read me first", {}},
                   {"TOOLS.ZIP", "1048576", "Not shown", {"Line one", "Line two"}}});
  const RunResult run = Run();
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_EQ(run.out, std::string(kTitleLine) + "processing area: UPLOADS .. done!\r\n");
  EXPECT_EQ(run.err, "");
  // Spelled out in full instead of through PageOf, so a mistake in the shared helpers can't hide a
  // change in the page. The total is 1,234 + 1,048,576 = 1,049,810.
  EXPECT_EQ(Page("uploads.htm"), CrLfLines({
                                     "<head><title>Uploads</title></head>",
                                     "<body><h2><center>Uploads</center></h2>",
                                     "<hr>",
                                     "<pre><a href=\"/dl/README.TXT\">README.TXT</a>     filesize: <b>1,234</b></pre>",
                                     "Read me first<br>",
                                     "<hr>",
                                     "<pre><a href=\"/dl/TOOLS.ZIP\">TOOLS.ZIP</a>     filesize: <b>1,048,576</b></pre>",
                                     "Line one<br>",
                                     "Line two<br>",
                                     "<hr>",
                                     "<pre>total files: <b>2</b>    total bytes: <b>1,049,810</b></pre>",
                                     "<hr>",
                                     "</body>",
                                 }));
  EXPECT_EQ(Page("index.htm"), CrLfLines({"<head><title>File Area Listing</title></head>",
                                          "<body><h2><center>File Area Listing</center></h2><br>",
                                          "<a href=\"uploads.htm\">Uploads</a>", "</body>"}));
  EXPECT_EQ(dir_.List("www"), (std::vector<std::string>{"index.htm", "uploads.htm"})) << "no temporary file left";
}

TEST_F(Site, EntriesShowSizesAndDescriptions) {
  // Each row writes one file and gives its entry lines and the byte total. The displayed size and
  // the total part ways when the field isn't a plain number: "12345 " is grouped from the right as
  // six characters, "123,45 ", yet adds 0.
  const struct {
    const char* name;
    // The last row's size needs an explicit length of 5, and its literal is split after \x03
    // because the digits 99 would otherwise be read as part of the hex escape.
    TestFile file;
    std::vector<std::string> entry;  // the lines between heading and closing
    std::string totalBytes;
  } cases[] = {
      {"one file without an extended description: 9 lines",
       {"A.Z", "5", "Tiny", {}},
       {"<hr>", Link("/d/A.Z", "A.Z", "5"), "Tiny<br>"},
       "5"},
      {"three extended lines replace the one-line description",
       {"B.ZIP", "100", "One line", {"First", "", "Third"}},
       {"<hr>", Link("/d/B.ZIP", "B.ZIP", "100"), "First<br>", "<br>", "Third<br>"},
       "100"},
      {"a size with a trailing space is grouped by characters and adds 0",
       {"C.TXT", "12345 ", "Odd size", {}},
       {"<hr>", Link("/d/C.TXT", "C.TXT", "123,45 "), "Odd size<br>"},
       "0"},
      {"an empty size adds 0", {"D.TXT", "", "No size", {}}, {"<hr>", Link("/d/D.TXT", "D.TXT", ""), "No size<br>"}, "0"},
      {"a size of nine characters fills its field",
       {"E.TXT", "abcdefghi", "Letters", {}},
       {"<hr>", Link("/d/E.TXT", "E.TXT", "abc,def,ghi"), "Letters<br>"},
       "0"},
      {"a size field cut at its ETX", {"F.TXT", std::string("77\x03" "99", 5), "x", {}},
       {"<hr>", Link("/d/F.TXT", "F.TXT", "77"), "x<br>"}, "77"},
  };
  // Every row reuses the same area code and page name within one fixture, so the expected file
  // count of 1 also requires that nothing from the previous row remains.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Configure({"AREA area.htm /d Area"});
    Area("AREA", {c.file});
    const RunResult run = Run();
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_EQ(Page("area.htm"), PageOf("Area", c.entry, "1", c.totalBytes));
  }
}

TEST_F(Site, EachAreaHasItsOwnTotalsAndAMissingAreaIsReported) {
  // The missing area comes first to show that the run carries on after it. The prefixes /f and /s/
  // differ on purpose: both must give exactly one slash before the file name.
  Configure({"GONE gone.htm /g Gone", "FIRST first.htm /f First", "SECOND second.htm /s/ Second"});
  Area("FIRST", {{"A.TXT", "1000", "a", {}}, {"B.TXT", "2000", "b", {}}});
  Area("SECOND", {{"C.TXT", "3", "c", {}}});
  const RunResult run = Run();
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  // A missing area's message follows a bare carriage return, so on a terminal it overprints the
  // progress text. Done areas end on the same line instead.
  EXPECT_EQ(run.out, std::string(kTitleLine) + "processing area: GONE\rarea: " + Base("GONE") +
                         " doesn't exist!\r\nprocessing area: FIRST .. done!\r\nprocessing area: SECOND .. done!\r\n");
  // Totals restart for each area: 1,000 + 2,000 = 3,000 here, and the second page shows 3, not
  // 3,003.
  EXPECT_EQ(Page("first.htm"), PageOf("First",
                                      {"<hr>", Link("/f/A.TXT", "A.TXT", "1,000"), "a<br>", "<hr>",
                                       Link("/f/B.TXT", "B.TXT", "2,000"), "b<br>"},
                                      "2", "3,000"));
  EXPECT_EQ(Page("second.htm"), PageOf("Second", {"<hr>", Link("/s/C.TXT", "C.TXT", "3"), "c<br>"}, "1", "3"));
  EXPECT_EQ(dir_.List("www"), (std::vector<std::string>{"first.htm", "index.htm", "second.htm"}));
  // The index page links to gone.htm although no such page was written, since it lists the
  // configured areas in their configured order.
  EXPECT_EQ(Page("index.htm"),
            CrLfLines({"<head><title>File Area Listing</title></head>",
                       "<body><h2><center>File Area Listing</center></h2><br>", "<a href=\"gone.htm\">Gone</a>",
                       "<a href=\"first.htm\">First</a>", "<a href=\"second.htm\">Second</a>", "</body>"}));
}

TEST_F(Site, IndexThatIsADirectoryIsAMissingArea) {
  Configure({"ODD odd.htm /o Odd", "NEXT next.htm /n Next"});
  // The name exists but is a directory, so a bare existence check on the index would not be enough
  // to pass this test.
  dir_.MakeDir("base/ODD.ixb");
  Area("NEXT", {{"A.TXT", "1", "a", {}}});
  const RunResult run = Run();
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_EQ(run.out, std::string(kTitleLine) + "processing area: ODD\rarea: " + Base("ODD") +
                         " doesn't exist!\r\nprocessing area: NEXT .. done!\r\n");
  EXPECT_EQ(dir_.List("www"), (std::vector<std::string>{"index.htm", "next.htm"}));
}

TEST_F(Site, LowerCaseFileBaseIsFoundForAnUpperCaseAreaCode) {
  Configure({"UPLOADS up.htm /u Up"});
  // Written directly under the lower-case name while the configuration keeps UPLOADS. The second
  // file's extended line "long" also has to replace its "x".
  WriteFileBase(dir_ / "base", "uploads", BuildFileBase({{"A.TXT", "1", "short", {}}, {"B.TXT", "2", "x", {"long"}}}));
  const RunResult run = Run();
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_EQ(Page("up.htm"), PageOf("Up",
                                   {"<hr>", Link("/u/A.TXT", "A.TXT", "1"), "short<br>", "<hr>",
                                    Link("/u/B.TXT", "B.TXT", "2"), "long<br>"},
                                   "2", "3"));
}

TEST_F(Site, SamePageNameTwiceHoldsTheLaterArea) {
  // The missing area is last so that the test also proves it leaves the page already written by
  // TWO untouched.
  Configure({"ONE same.htm /1 One", "TWO same.htm /2 Two", "GONE same.htm /3 Gone"});
  Area("ONE", {{"A.TXT", "1", "one", {}}});
  Area("TWO", {{"B.TXT", "2", "two", {}}});
  const RunResult run = Run();
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_EQ(Page("same.htm"), PageOf("Two", {"<hr>", Link("/2/B.TXT", "B.TXT", "2"), "two<br>"}, "1", "2"));
  const std::string index = Page("index.htm");
  // Searching for the three links as one joined string checks their order and that nothing stands
  // between them.
  EXPECT_NE(index.find("<a href=\"same.htm\">One</a>\r\n<a href=\"same.htm\">Two</a>\r\n<a href=\"same.htm\">Gone</a>"),
            std::string::npos)
      << index;
}

TEST_F(Site, EmptyIndexIsAnAreaWithNoFiles) {
  Configure({"NEW new.htm /n New area", "NEXT next.htm /x Next"});
  // The index exists but holds no records, which must count as a finished area with a 0 total,
  // unlike an absent index, which is reported as missing.
  WriteFileBase(dir_ / "base", "NEW", FileBaseBytes{});
  Area("NEXT", {{"A.TXT", "1", "a", {}}});
  const RunResult run = Run();
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_EQ(run.out, std::string(kTitleLine) + "processing area: NEW .. done!\r\nprocessing area: NEXT .. done!\r\n");
  EXPECT_EQ(Page("new.htm"), PageOf("New area", {}, "0", "0"));
  EXPECT_TRUE(Page("index.htm").ends_with("</body>\r\n"));
}

TEST_F(Site, TotalsCountBeyond32Bits) {
  std::vector<TestFile> files;
  // Nine digits fill the size field, so three such files give 2,999,999,997, past the signed
  // 32-bit maximum of 2,147,483,647.
  for (int i = 0; i < 3; ++i) files.push_back({"BIG" + std::to_string(i) + ".ISO", "999999999", "big", {}});
  Configure({"ISO iso.htm /i Images"});
  Area("ISO", files);
  const RunResult run = Run();
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_TRUE(Page("iso.htm").ends_with(
      CrLfLines({"<hr>", "<pre>total files: <b>3</b>    total bytes: <b>2,999,999,997</b></pre>", "<hr>", "</body>"})));
}

TEST_F(Site, FileBaseTextsAreEscapedAndConfigurationTextsAreNot) {
  Configure({"WEB web.htm /dl&x Doom & <friends>"});
  // The size "1<2" adds 0, leaving a total of 3. It also fixes the order of steps: grouping must
  // precede escaping, or the six characters of "1&lt;2" would gain a comma.
  Area("WEB", {{"A&B.ZIP", "1<2", "Doom <shareware> & \"more\"", {}},
               {"C.ZIP", "3", "x", {"<script>alert(1)</script>", "a & b"}}});
  const RunResult run = Run();
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_EQ(Page("web.htm"),
            PageOf("Doom & <friends>",
                   {"<hr>", Link("/dl&x/A&amp;B.ZIP", "A&amp;B.ZIP", "1&lt;2"), "Doom &lt;shareware&gt; &amp; &quot;more&quot;<br>",
                    "<hr>", Link("/dl&x/C.ZIP", "C.ZIP", "3"), "&lt;script&gt;alert(1)&lt;/script&gt;<br>", "a &amp; b<br>"},
                   "2", "3"));
  EXPECT_NE(Page("index.htm").find("<a href=\"web.htm\">Doom & <friends></a>"), std::string::npos);
}

TEST_F(Site, FileNamesArePercentEncodedInLinks) {
  Configure({"ODD odd.htm /o Odd"});
  // The trailing true marks names given as the raw 11-character field, eight for the base and
  // three for the extension, with no dot.
  Area("ODD", {{"MY FILE TXT", "1", "space", {}, true},
               {"TOP#10% ZIP", "2", "hash and percent", {}, true},
               {std::string("A?\xE9\x01") + "    " + "Z~=", "3", "high and control", {}, true}});
  const RunResult run = Run();
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  // In the first name the inner space goes and the one before the dot stays, becoming %20 in the
  // link. In the third, the link encodes the raw bytes E9 and 01, while the visible text shows
  // their code page 437 characters as Unicode references.
  EXPECT_EQ(Page("odd.htm"),
            PageOf("Odd",
                   {"<hr>", Link("/o/MYFILE%20.TXT", "MYFILE .TXT", "1"), "space<br>", "<hr>",
                    Link("/o/TOP%2310%25.ZIP", "TOP#10%.ZIP", "2"), "hash and percent<br>", "<hr>",
                    Link("/o/A%3F%E9%01.Z~=", "A?&#920;&#9786;.Z~=", "3"), "high and control<br>"},
                   "3", "6"));
}

TEST_F(Site, LongUrlPrefixKeepsTheLinkLineWhole) {
  const std::string prefix = "/" + std::string(228, 'p') + "/";  // the link line passes 255
  Configure({"LONG long.htm " + prefix + " Long"});
  Area("LONG", {{"README.TXT", "1234", "d", {}}});
  const RunResult run = Run();
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  const std::string line = Link(prefix + "README.TXT", "README.TXT", "1,234");
  // Guards the test's own premise: the line is 303 characters now, and a shorter prefix would let
  // the comparison pass without crossing 255.
  ASSERT_GT(line.size(), 255u);
  EXPECT_EQ(Page("long.htm"), PageOf("Long", {"<hr>", line, "d<br>"}, "1", "1,234"));
}

TEST_F(Site, MissingDataFileEndsTheRunAndKeepsTheOldPage) {
  Configure({"FIRST first.htm /f First", "BROKEN broken.htm /b Broken", "LATER later.htm /l Later"});
  Area("FIRST", {{"A.TXT", "1", "a", {}}});
  Area("BROKEN", {{"B.TXT", "2", "b", {}}});
  Area("LATER", {{"C.TXT", "3", "c", {}}});
  // Removed after Area has written the base, so the index is still found and the failure comes
  // when the data file is opened.
  std::filesystem::remove(Base("BROKEN.dat"));
  // Old contents are planted so that a page left alone can be told from one truncated or replaced.
  WriteWholeFile(dir_ / "www/broken.htm", "old page\r\n");
  WriteWholeFile(dir_ / "www/index.htm", "old index\r\n");
  const RunResult run = Run();
  EXPECT_EQ(run.exitStatus, 2);
  // The error text follows the area name directly, with no line break, and LATER doesn't appear
  // because the run stops there.
  EXPECT_EQ(run.out, std::string(kTitleLine) +
                         "processing area: FIRST .. done!\r\nprocessing area: BROKENRuntime error 002 at 0B3E:0027.\r\n");
  EXPECT_EQ(run.err, "fbpage: cannot open " + Base("BROKEN.dat") + ": No such file or directory\n");
  EXPECT_EQ(Page("broken.htm"), "old page\r\n");
  EXPECT_EQ(Page("index.htm"), "old index\r\n") << "an unfinished index page is not published";
  EXPECT_TRUE(Page("first.htm").ends_with("</body>\r\n")) << "a page completed before the failure stays";
  EXPECT_EQ(dir_.List("www"), (std::vector<std::string>{"broken.htm", "first.htm", "index.htm"}));
}

TEST_F(Site, EmptyPageNameCannotBeCreated) {
  // With just a code on the line, the page name is empty and the output path becomes the www
  // directory itself, which can't be created as a file.
  Configure({"AREA"});
  Area("AREA", {{"A.TXT", "1", "a", {}}});
  const RunResult run = Run();
  EXPECT_EQ(run.exitStatus, 5);
  EXPECT_EQ(run.out, std::string(kTitleLine) + "processing area: AREARuntime error 005 at 0B3E:0090.\r\n");
  // The slash operator binds tighter than plus, so the path is joined before the message is put
  // together.
  EXPECT_EQ(run.err, "fbpage: cannot create " + dir_ / "www/" + ": Is a directory\n");
  EXPECT_TRUE(dir_.List("www").empty());
}

}  // namespace
}  // namespace fbpage::testing
