// --version and --help answer on standard output and end: no configuration
// read, no page written. Any other argument leaves the run as it is.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e_fixture.h"

#ifndef FBPAGE_VERSION
#error "FBPAGE_VERSION must be the version of project()"
#endif

namespace fbpage::testing {
namespace {

class Options : public Site {
 protected:
  Options() {
    Configure({"UPLOADS uploads.htm /dl Uploads"});
    Area("UPLOADS", {{"README.TXT", "1234", "Read me first", {}}});
  }
};

TEST_F(Options, VersionAndHelpAnswerAndWriteNothing) {
  const std::string help = "Configuration: " + std::filesystem::canonical(dir_ / "fbpage.cfg").string() + "\n";
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::string wantStart;  // the version line, or the help's first line
  } cases[] = {
      {"version", {"--version"}, "fbpage " FBPAGE_VERSION "\n"},
      {"version after a stray argument", {"stray", "--version", "--help"}, "fbpage " FBPAGE_VERSION "\n"},
      {"help", {"--help"}, "Usage: fbpage "},
      {"short help", {"-h", "--version"}, "Usage: fbpage "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = RunProgram(program_, dir_.path(), c.arguments);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(run.out.starts_with(c.wantStart)) << run.out;
    if (c.wantStart.starts_with("Usage")) {
      EXPECT_NE(run.out.find(help), std::string::npos) << run.out;
    } else {
      EXPECT_EQ(run.out, c.wantStart);
    }
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(dir_.List("www").empty()) << "no page, no temporary file";
  }
}

TEST_F(Options, OtherArgumentsAreIgnored) {
  const RunResult run = RunProgram(program_, dir_.path(), {"-v", "--verbose", "uploads.htm"});
  EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_EQ(run.out, std::string(kTitleLine) + "processing area: UPLOADS .. done!\r\n");
  EXPECT_EQ(dir_.List("www"), (std::vector<std::string>{"index.htm", "uploads.htm"}));
}

// A program installed as a link elsewhere (as /usr/bin/fbpage) reads, and
// names in its help, the configuration beside the file the link points to.
TEST_F(Options, LinkedProgramUsesTheConfigurationBesideItsTarget) {
  const std::string linkDir = dir_.MakeDir("linkbin");
  std::filesystem::create_symlink(program_, linkDir + "/fbpage");
  WriteWholeFile(linkDir + "/fbpage.cfg", "not read\r\n");

  const RunResult help = RunProgram(linkDir + "/fbpage", linkDir, {"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_NE(help.out.find("\nConfiguration: " + std::filesystem::canonical(dir_ / "fbpage.cfg").string() + "\n"),
            std::string::npos)
      << help.out;

  const RunResult run = RunProgram(linkDir + "/fbpage", linkDir);
  EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_EQ(dir_.List("www"), (std::vector<std::string>{"index.htm", "uploads.htm"}));
}

}  // namespace
}  // namespace fbpage::testing
