// Whole runs of the program on configurations: where it finds its
// configuration, what the console shows, what the index page holds.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "e2e_fixture.h"

namespace fbpage::testing {
namespace {

// Each test writes an fbpage.cfg beside the program, runs the program as a process of its own, and
// compares exit status, console text and pages with exact expected bytes. The configuration starts
// with three header lines (base directory, output directory, index name), and area lines may
// follow. Configurations that name no area must all give the constant below: the heading and the
// closing tag with no link between them. The failure tests also look at the output directory,
// since a run that fails early must leave it empty.
const std::string kEmptyIndex = CrLfLines({"<head><title>File Area Listing</title></head>",
                                           "<body><h2><center>File Area Listing</center></h2><br>", "</body>"});

// Standard output is as it always was; standard error names the path and
// the reason, so that cron's mail or the journal says what to fix.
TEST_F(Site, MissingConfigurationEndsWith255AndCreatesNothing) {
  const RunResult run = Run();
  EXPECT_EQ(run.exitStatus, 255);
  EXPECT_EQ(run.out, std::string(kTitleLine) + "can't open the config file!\r\n");
  EXPECT_EQ(run.err, "fbpage: cannot open " + (dir_ / "fbpage.cfg") + ": No such file or directory\n");
  EXPECT_TRUE(dir_.List("www").empty());
}

TEST_F(Site, ConfigurationThatIsADirectoryCannotBeOpened) {
  dir_.MakeDir("fbpage.cfg");
  const RunResult run = Run();
  EXPECT_EQ(run.exitStatus, 255);
  EXPECT_EQ(run.out, std::string(kTitleLine) + "can't open the config file!\r\n");
  EXPECT_EQ(run.err, "fbpage: cannot open " + (dir_ / "fbpage.cfg") + ": Is a directory\n");
  EXPECT_TRUE(dir_.List("www").empty());
}

TEST_F(Site, ConfigurationIsFoundBesideTheProgramNotInTheCurrentDirectory) {
  Configure({});
  const std::string elsewhere = dir_.MakeDir("elsewhere");
  // The run starts in a directory that holds no configuration, so looking there would end with
  // 255.
  const RunResult run = RunProgram(program_, elsewhere);
  EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_EQ(Page("index.htm"), kEmptyIndex);
}

TEST_F(Site, ARunStartedThroughASymbolicLinkReadsTheConfigurationBesideItsTarget) {
  Configure({});
  // Beside the link stands another configuration, whose pages would go elsewhere.
  const std::string links = dir_.MakeDir("links");
  const std::string decoy = dir_.MakeDir("decoy");
  // This configuration is valid, so a run that wrongly read it would also end with 0. Only the
  // page's place tells the two apart, hence the check that the decoy directory stays empty.
  WriteWholeFile(links + "/fbpage.cfg", CrLfLines({dir_ / "base", decoy, "index.htm"}));
  std::filesystem::create_symlink(program_, links + "/fbpage");
  const RunResult run = RunProgram(links + "/fbpage", links);
  EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_EQ(Page("index.htm"), kEmptyIndex);
  EXPECT_TRUE(dir_.List("decoy").empty());
}

TEST_F(Site, UpperCaseConfigurationNameIsFoundIgnoringCase) {
  Configure({});
  std::filesystem::rename(dir_ / "fbpage.cfg", dir_ / "FBPAGE.CFG");
  const RunResult run = Run();
  EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_EQ(Page("index.htm"), kEmptyIndex);
}

// Configurations that name no area give the empty index page and only the title line.
TEST_F(Site, ConfigurationsWithoutAreasGiveAnEmptyIndex) {
  // The last line has no line end, so that each case can add its own or none. The / binds tighter
  // than +, so each path is complete before text is appended.
  const std::string header = dir_ / "base" + "\r\n" + dir_ / "www" + "\r\n" + "index.htm";
  // In the Ctrl-Z case an area line follows the mark. Were it read, it would show up both on the
  // console and as a link in the index.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"header only, no line end", header},
      {"header only", header + "\r\n"},
      {"comments and empty lines", header + "\r\n; one\r\n\r\n   ; indented\r\n   \r\n"},
      {"LF line ends", dir_ / "base" + "\n" + dir_ / "www" + "\n" + "index.htm\n; comment\n\n"},
      {"Ctrl-Z ends the text", header + "\r\n\x1A" + "UPLOADS up.htm /dl/ Never read\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteWholeFile(dir_ / "fbpage.cfg", c.text);
    const RunResult run = Run();
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, kTitleLine);
    EXPECT_EQ(Page("index.htm"), kEmptyIndex);
  }
}

TEST_F(Site, LfOnlyConfigurationListsItsAreas) {
  // The first title keeps its two inner spaces. The second area line stops after the page name,
  // which gives a link with empty text.
  WriteWholeFile(dir_ / "fbpage.cfg",
                 dir_ / "base" + "\n" + dir_ / "www" + "\n" + "files.htm\nONE one.htm /a One &  <b>\nTWO two.htm\n");
  const RunResult run = Run();
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  // The \r takes the cursor back to the line start, so the message overwrites the progress text.
  // Areas without files do not fail the run, and the index still links to them.
  EXPECT_EQ(run.out, std::string(kTitleLine) + "processing area: ONE\rarea: " + Base("ONE") +
                         " doesn't exist!\r\nprocessing area: TWO\rarea: " + Base("TWO") + " doesn't exist!\r\n");
  // Titles and page names are the sysop's own and go in unescaped.
  EXPECT_EQ(Page("files.htm"),
            CrLfLines({"<head><title>File Area Listing</title></head>",
                       "<body><h2><center>File Area Listing</center></h2><br>", "<a href=\"one.htm\">One &  <b></a>",
                       "<a href=\"two.htm\"></a>", "</body>"}));
}

// An index page that cannot be created ends the run with the create's number.
TEST_F(Site, IndexPageThatCannotBeCreatedEndsTheRun) {
  WriteWholeFile(dir_ / "afile", "x");
  // A missing directory and a path through a file both end with 3, while a target that is itself a
  // directory ends with 5.
  const struct {
    const char* name;
    std::string outputDir;
    std::string indexName;
    int status;
  } cases[] = {
      {"missing output directory", dir_ / "nowhere", "index.htm", 3},
      {"path through a regular file", dir_ / "afile", "index.htm", 3},
      {"empty index name names the directory", dir_ / "www", "", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteWholeFile(dir_ / "fbpage.cfg",
                   CrLfLines({dir_ / "base", c.outputDir, c.indexName, "UPLOADS up.htm /dl/ Uploads"}));
    const RunResult run = Run();
    EXPECT_EQ(run.exitStatus, c.status);
    char expected[64];
    // Status 3 gives "Runtime error 003 at ", which is 21 characters, the length compared below.
    // The address after it is left open, and only the line's ending is checked.
    std::snprintf(expected, sizeof expected, "Runtime error %03d at ", c.status);
    EXPECT_EQ(run.out.substr(0, std::strlen(kTitleLine)), kTitleLine);
    EXPECT_EQ(run.out.substr(std::strlen(kTitleLine), 21), expected);
    EXPECT_TRUE(run.out.ends_with(".\r\n")) << run.out;
    EXPECT_EQ(run.out.find("processing area"), std::string::npos) << "no area after the failure";
    EXPECT_TRUE(run.err.starts_with("fbpage: cannot create ")) << run.err;
    EXPECT_TRUE(dir_.List("www").empty());
  }
}

TEST_F(Site, EmptyConfigurationNamesTheRootAndFails) {
  WriteWholeFile(dir_ / "fbpage.cfg", "");
  // The header reads as "/", "/" and no name: the index page would be "/".
  const RunResult run = Run();
  // This is the same status as for the empty index name above, because here too the page to create
  // is an existing directory.
  EXPECT_EQ(run.exitStatus, 5);
  EXPECT_EQ(run.out, std::string(kTitleLine) + "Runtime error 005 at 0A12:0112.\r\n");
  EXPECT_EQ(run.err, "fbpage: cannot create /: Is a directory\n");
}

}  // namespace
}  // namespace fbpage::testing
