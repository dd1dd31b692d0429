// What the arguments ask for, the usage errors they can make, and the help
// lines that name the configuration.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fbpage {
namespace {

// The tests hand argument lists without a program name to the reader and compare what it gives
// back: the request, the quiet flag, the configuration path and the error text. The tables cover
// sound and faulty command lines, and the later tests feed such results on into the usage message
// and the choice of configuration path. The help text is tested from a path alone. Where a message
// contains the usage text, it is taken from UsageText, so its wording can change without breaking
// these comparisons.
CommandLine Read(const std::vector<std::string_view>& arguments) { return ReadCommandLine(arguments); }

TEST(ReadCommandLine, OptionsInEveryForm) {
  // Some rows check two things at once. In {"-c", "-q"} the path becomes "-q" and quiet stays
  // false, so the second argument was taken as a value and not read again as an option. In {"-qc",
  // "x.cfg"} the group sets quiet first, then its last letter takes the next argument.
  const struct {
    const char* name;
    std::vector<std::string_view> arguments;
    Request request;
    bool quiet;
    // Empty when no configuration was named, which is what lets ConfigPathFor fall back to the
    // default; an empty name that was given is a usage error instead.
    std::optional<std::string> configPath;
  } cases[] = {
      {"no arguments is a run", {}, Request::kRun, false, std::nullopt},
      {"quiet, short", {"-q"}, Request::kRun, true, std::nullopt},
      {"quiet, long", {"--quiet"}, Request::kRun, true, std::nullopt},
      {"check", {"--check"}, Request::kCheck, false, std::nullopt},
      {"check and quiet in any order", {"--quiet", "--check"}, Request::kCheck, true, std::nullopt},
      {"config as its own argument", {"-c", "/etc/f.cfg"}, Request::kRun, false, "/etc/f.cfg"},
      {"config joined to -c", {"-c/etc/f.cfg"}, Request::kRun, false, "/etc/f.cfg"},
      {"config after =", {"--config=/etc/f.cfg"}, Request::kRun, false, "/etc/f.cfg"},
      {"config after the long name", {"--config", "/etc/f.cfg"}, Request::kRun, false, "/etc/f.cfg"},
      {"an argument of -c may start with -", {"-c", "-q"}, Request::kRun, false, "-q"},
      {"the last config counts", {"-c", "a.cfg", "--config=b.cfg"}, Request::kRun, false, "b.cfg"},
      {"short options grouped", {"-qc", "x.cfg"}, Request::kRun, true, "x.cfg"},
      {"help", {"--help"}, Request::kHelp, false, std::nullopt},
      {"short help", {"-h"}, Request::kHelp, false, std::nullopt},
      {"version", {"--version"}, Request::kVersion, false, std::nullopt},
      {"help or version, the first decides", {"--version", "-h"}, Request::kVersion, false, std::nullopt},
      {"help after check", {"--check", "--help"}, Request::kHelp, false, std::nullopt},
      {"help ends the reading: a fault after it is not seen", {"--help", "--bogus"}, Request::kHelp, false, std::nullopt},
      {"-- ends the options", {"-q", "--"}, Request::kRun, true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandLine line = Read(c.arguments);
    EXPECT_EQ(line.request, c.request);
    EXPECT_EQ(line.quiet, c.quiet);
    EXPECT_EQ(line.configPath, c.configPath);
    // Help and version must leave the error empty as well, even with a bad option after --help.
    EXPECT_EQ(line.error, "");
  }
}

// The first fault ends the reading: "-z" is reported although "--bogus" and "--help" follow, and
// an empty name after -c is reported before --check is looked at. Long options are quoted whole,
// while a short one is named by its letter alone, so "-qv" gives 'v'.
TEST(ReadCommandLine, UsageErrorsSayWhatIsWrongAsGnuToolsDo) {
  const struct {
    const char* name;
    std::vector<std::string_view> arguments;
    std::string error;
  } cases[] = {
      {"unknown long option", {"--bogus"}, "unrecognized option '--bogus'"},
      {"unknown long option with a value, shown whole", {"--dry-run=yes"}, "unrecognized option '--dry-run=yes'"},
      {"no abbreviation of a long option", {"--conf=x.cfg"}, "unrecognized option '--conf=x.cfg'"},
      {"no abbreviation of --quiet", {"--qui"}, "unrecognized option '--qui'"},
      {"long names match their case", {"--Version"}, "unrecognized option '--Version'"},
      {"unknown short option", {"-x"}, "invalid option -- 'x'"},
      {"unknown short option in a group", {"-qv"}, "invalid option -- 'v'"},
      {"-c without its file", {"-c"}, "option requires an argument -- 'c'"},
      {"--config without its file", {"-q", "--config"}, "option '--config' requires an argument"},
      {"a value for an option that takes none", {"--quiet=yes"}, "option '--quiet' doesn't allow an argument"},
      {"a value for --check", {"--check=1"}, "option '--check' doesn't allow an argument"},
      {"an operand", {"uploads.htm"}, "extra operand 'uploads.htm'"},
      {"a lone dash is an operand", {"-"}, "extra operand '-'"},
      {"an operand after --", {"--", "--check"}, "extra operand '--check'"},
      {"the first fault counts, and stops before --help", {"-z", "--bogus", "--help"}, "invalid option -- 'z'"},
      {"an empty file name after =", {"--config="}, "the configuration's file name is empty"},
      {"an empty file name for -c", {"-c", "", "--check"}, "the configuration's file name is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandLine line = Read(c.arguments);
    // Quiet and the path are not compared here, so this test promises nothing about options read
    // before the fault, such as the -q in front of "--config".
    EXPECT_EQ(line.request, Request::kUsageError);
    EXPECT_EQ(line.error, c.error);
  }
}

TEST(ReadCommandLine, ProgramNameIsNoArgument) {
  // The first element would be a usage error if it were read as an argument, so a plain run shows
  // that it was skipped. The count of 2 includes it, and the array has no closing null pointer, so
  // reading has to stop by the count.
  const char* argv[] = {"--bogus", "-q"};
  const CommandLine line = ReadCommandLine(2, argv);
  EXPECT_EQ(line.request, Request::kRun);
  EXPECT_TRUE(line.quiet);
}

TEST(UsageErrorText, NamesTheFaultThenTheUsage) {
  const CommandLine line = Read({"--bogus"});
  EXPECT_EQ(UsageErrorText(line), "fbpage: unrecognized option '--bogus'\n" + UsageText() +
                                      "Try 'fbpage --help' for more information.\n");
  EXPECT_TRUE(UsageText().starts_with("Usage: fbpage ")) << UsageText();
}

TEST(DefaultConfigPath, FixedPathElseBesideTheProgram) {
  // A fixed path wins even when the program's directory is known; the directory matters only when
  // that path is empty. It must come with its closing slash, since the file name is added straight
  // after it.
  EXPECT_EQ(DefaultConfigPath("/etc/fbpage/fbpage.cfg", ShortText("/usr/bin/")), "/etc/fbpage/fbpage.cfg");
  EXPECT_EQ(DefaultConfigPath("", ShortText("/opt/fbpage/bin/")), "/opt/fbpage/bin/fbpage.cfg");
  EXPECT_EQ(DefaultConfigPath("", ShortText()), "") << "no path relative to the current directory";
  // 252 bytes of directory leave room for three of "fbpage.cfg", as the run
  // has always cut the path it composes.
  const std::string directory = "/" + std::string(250, 'd') + "/";
  EXPECT_EQ(DefaultConfigPath("", ShortText(directory)), directory + "fbp");
  // A path given on the command line replaces the default; without one, the default comes back
  // unchanged.
  EXPECT_EQ(ConfigPathFor(Read({"-c", "mine.cfg"}), "/etc/fbpage/fbpage.cfg"), "mine.cfg");
  EXPECT_EQ(ConfigPathFor(Read({}), "/etc/fbpage/fbpage.cfg"), "/etc/fbpage/fbpage.cfg");
}

TEST(HelpText, ListsEveryOptionAndTheConfigurationARunWouldRead) {
  const std::string help = HelpText("/opt/fbpage/bin/fbpage.cfg");
  EXPECT_TRUE(help.starts_with(UsageText())) << help;
  for (const char* option : {"-c, --config=FILE", "-q, --quiet", "--check", "-h, --help", "--version"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  // The line breaks on both sides are part of the search, so the path must fill the rest of its
  // line with nothing added after it.
  EXPECT_NE(help.find("\nConfiguration: /opt/fbpage/bin/fbpage.cfg\n"), std::string::npos) << help;
  EXPECT_TRUE(help.ends_with("\nManual: man fbpage\n")) << help;
}

TEST(HelpText, UnknownProgramDirectoryNamesNoFile) {
  // An empty path is what DefaultConfigPath gives when there is neither a fixed path nor a
  // directory, so the help must say so rather than show a blank name.
  const std::string help = HelpText("");
  EXPECT_NE(help.find("\nConfiguration: none (the program's directory is unknown)\n"), std::string::npos) << help;
  // Searches the whole help, so the default file name may not appear in the option descriptions
  // either.
  EXPECT_EQ(help.find("fbpage.cfg"), std::string::npos);
}

}  // namespace
}  // namespace fbpage
