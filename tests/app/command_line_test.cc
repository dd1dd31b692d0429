// What the arguments ask for, and the help lines that name the configuration.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace fbpage {
namespace {

TEST(ReadRequest, FirstOptionDecidesAndEverythingElseIsIgnored) {
  const struct {
    const char* name;
    std::vector<const char*> arguments;  // after the program name
    Request want;
  } cases[] = {
      {"no arguments", {}, Request::kRun},
      {"version", {"--version"}, Request::kVersion},
      {"help", {"--help"}, Request::kHelp},
      {"short help", {"-h"}, Request::kHelp},
      {"stray arguments are a run", {"areas", "-x", "--"}, Request::kRun},
      {"only the exact spellings count", {"--Version", "-v", "--versions", "-help", "--h", "-H", ""}, Request::kRun},
      {"a stray argument before an option is ignored", {"now", "--version"}, Request::kVersion},
      {"help first", {"--help", "--version"}, Request::kHelp},
      {"version first", {"--version", "-h"}, Request::kVersion},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // ReadRequest counts the program name as the first argument, so each case needs one in front.
    // No null pointer closes this array: the count alone must bound the scan.
    std::vector<const char*> argv = {"fbpage"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(ReadRequest(static_cast<int>(argv.size()), argv.data()), c.want);
  }
}

TEST(ReadRequest, ProgramNameIsNoOption) {
  // The option stands in the program name's place with a count of 1, so a scan begun at index 0
  // would give kHelp and fail here.
  const char* argv[] = {"--help"};
  EXPECT_EQ(ReadRequest(1, argv), Request::kRun);
}

TEST(HelpText, NamesTheConfigurationARunWouldRead) {
  const std::string help = HelpText(ShortText("/opt/fbpage/bin/"));
  // The line breaks on both sides pin the whole line, so a doubled slash or extra text after the
  // name would fail.
  EXPECT_NE(help.find("\nConfiguration: /opt/fbpage/bin/fbpage.cfg\n"), std::string::npos) << help;
  EXPECT_TRUE(help.starts_with("Usage: fbpage [--version | --help]\n")) << help;
  EXPECT_TRUE(help.ends_with("\nManual: man fbpage\n")) << help;
}

TEST(HelpText, PathIsCutLikeTheRunCutsIt) {
  const std::string directory = "/" + std::string(250, 'd') + "/";
  // The cut gives no error and no mark in the text: the help simply shows the shortened path.
  const std::string help = HelpText(ShortText(directory));
  // 252 bytes of directory leave room for three of "fbpage.cfg".
  EXPECT_NE(help.find("\nConfiguration: " + directory + "fbp\n"), std::string::npos) << help;
}

// An empty ShortText stands for a directory that is not known.
TEST(HelpText, UnknownProgramDirectoryNamesNoFile) {
  const std::string help = HelpText(ShortText());
  EXPECT_NE(help.find("\nConfiguration: none (the program's directory is unknown)\n"), std::string::npos) << help;
  // Searches the whole help, since the bare file name must not turn up on another line either.
  EXPECT_EQ(help.find("fbpage.cfg"), std::string::npos) << "no path relative to the current directory";
}

}  // namespace
}  // namespace fbpage
