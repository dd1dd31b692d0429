// The command line of the real program: --version and --help answer and
// end; a usage error ends with 64 before anything is read or written; -c
// names the configuration (fbpage.ini beside it, the lock on it); --quiet
// keeps the console for failures; in the journal, standard error's lines
// carry their priority.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "e2e_fixture.h"

#ifndef FBPAGE_VERSION
#error "FBPAGE_VERSION must be the version of project()"
#endif

namespace fbpage::testing {
namespace {

const std::string kUsage =
    "Usage: fbpage [-q] [-c FILE] [--check]\n"
    "       fbpage --help | --version\n"
    "Try 'fbpage --help' for more information.\n";

class Options : public Site {
 protected:
  Options() {
    Configure({"UPLOADS uploads.htm /dl Uploads"});
    Area("UPLOADS", {{"README.TXT", "1234", "Read me first", {}}});
  }
};

TEST_F(Options, VersionAndHelpAnswerAndWriteNothing) {
  const std::string beside = std::filesystem::canonical(dir_ / "fbpage.cfg").string();
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::string wantStart;  // the version line, or the help's first line
    std::string configuration;  // the help's configuration line
  } cases[] = {
      {"version", {"--version"}, "fbpage " FBPAGE_VERSION "\n", ""},
      {"version before help", {"--version", "--help"}, "fbpage " FBPAGE_VERSION "\n", ""},
      {"help", {"--help"}, "Usage: fbpage ", beside},
      {"short help", {"-h", "--version"}, "Usage: fbpage ", beside},
      {"help names the configuration given", {"-c", "/srv/bbs/fbpage.cfg", "--help"}, "Usage: fbpage ",
       "/srv/bbs/fbpage.cfg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = RunProgram(program_, dir_.path(), c.arguments);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(run.out.starts_with(c.wantStart)) << run.out;
    if (c.configuration.empty()) {
      EXPECT_EQ(run.out, c.wantStart);
    } else {
      EXPECT_NE(run.out.find("\nConfiguration: " + c.configuration + "\n"), std::string::npos) << run.out;
      EXPECT_NE(run.out.find("--check"), std::string::npos) << run.out;
    }
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(dir_.List("www").empty()) << "no page, no temporary file";
  }
}

TEST_F(Options, UsageErrorsEndWith64BeforeAnythingIsReadOrWritten) {
  // A stale temporary that any run or check would look at stays.
  WriteWholeFile(dir_ / "www/.fbpage-999999999-AAAAAA.tmp", "left\r\n");
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {"unknown long option", {"--bogus"}, "unrecognized option '--bogus'"},
      {"an option that once started a run", {"--dry-run"}, "unrecognized option '--dry-run'"},
      {"abbreviated long option", {"--conf=fbpage.cfg"}, "unrecognized option '--conf=fbpage.cfg'"},
      {"unknown short option after a good one", {"-q", "-v"}, "invalid option -- 'v'"},
      {"missing argument", {"--check", "-c"}, "option requires an argument -- 'c'"},
      {"missing argument, long", {"--config"}, "option '--config' requires an argument"},
      {"an operand", {"uploads.htm"}, "extra operand 'uploads.htm'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = RunProgram(program_, dir_.path(), c.arguments);
    EXPECT_EQ(run.exitStatus, 64);
    EXPECT_EQ(run.out, "") << "not even the title line";
    EXPECT_EQ(run.err, "fbpage: " + c.error + "\n" + kUsage);
    EXPECT_EQ(dir_.List("www"), (std::vector<std::string>{".fbpage-999999999-AAAAAA.tmp"}));
  }
}

// The configuration named with -c is read wherever it stands, fbpage.ini
// beside it, not beside the program; the one beside the program is not read.
TEST_F(Options, ConfigurationGivenIsReadWithTheSettingsBesideIt) {
  const std::string elsewhere = dir_.MakeDir("etc");
  WriteWholeFile(elsewhere + "/site.cfg",
                 CrLfLines({dir_ / "base", dir_ / "www", "files.htm", "UPLOADS up.htm /dl/up Uploads"}));
  WriteWholeFile(dir_ / "fbpage.ini", "[nonsense]\n");  // beside the program: not read

  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"-c", elsewhere + "/site.cfg"},
                                                     std::vector<std::string>{"--config=" + elsewhere + "/site.cfg"}}) {
    SCOPED_TRACE(arguments[0]);
    const RunResult run = RunProgram(program_, dir_.path(), arguments);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, std::string(kTitleLine) + "processing area: UPLOADS .. done!\r\n");
    EXPECT_EQ(dir_.List("www"), (std::vector<std::string>{"files.htm", "up.htm"}));
  }

  WriteWholeFile(elsewhere + "/fbpage.ini", "[nonsense]\n");
  const RunResult wrong = RunProgram(program_, dir_.path(), {"-c", elsewhere + "/site.cfg"});
  EXPECT_EQ(wrong.exitStatus, 78);
  EXPECT_NE(wrong.err.find(elsewhere + "/fbpage.ini:1:"), std::string::npos) << wrong.err;
}

TEST_F(Options, RelativeConfigurationIsTakenFromTheCurrentDirectory) {
  const std::string elsewhere = dir_.MakeDir("etc");
  WriteWholeFile(elsewhere + "/site.cfg", CrLfLines({dir_ / "base", dir_ / "www", "files.htm"}));
  const RunResult run = RunProgram(program_, elsewhere, {"-c", "site.cfg"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(dir_.List("www"), (std::vector<std::string>{"files.htm"}));

  const RunResult missing = RunProgram(program_, elsewhere, {"-c", "nothere.cfg"});
  EXPECT_EQ(missing.exitStatus, 255);
  EXPECT_EQ(missing.out, std::string(kTitleLine) + "can't open the config file!\r\n");
  EXPECT_EQ(missing.err, "fbpage: cannot open nothere.cfg: No such file or directory\n");
}

// The run lock is taken for the configuration given (on its directory,
// which a rename of the file leaves in place), so two runs of one
// configuration never overlap whichever way each was started.
TEST_F(Options, TheLockIsTakenOnTheConfigurationGiven) {
  const std::string elsewhere = dir_.MakeDir("etc");
  const std::string config = elsewhere + "/site.cfg";
  WriteWholeFile(config, CrLfLines({dir_ / "base", dir_ / "www", "files.htm"}));
  const int held = ::open(elsewhere.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

  const RunResult run = RunProgram(program_, dir_.path(), {"-c", config});
  EXPECT_EQ(run.exitStatus, 255);
  EXPECT_EQ(run.out, std::string(kTitleLine) + "another run is in progress\r\n");
  EXPECT_EQ(run.err, "fbpage: cannot lock " + config + ": another run is in progress\n");
  EXPECT_TRUE(dir_.List("www").empty());

  // The configuration beside the program is another one, and not held.
  const RunResult beside = RunProgram(program_, dir_.path());
  EXPECT_EQ(beside.exitStatus, 0) << beside.err;
  ::close(held);
}

TEST_F(Options, QuietShowsNothingForASuccessButEveryWarningAndFailure) {
  Configure({"UPLOADS uploads.htm /dl Uploads", "NEWS news.htm /dl/news News"});
  for (const char* quiet : {"-q", "--quiet"}) {
    SCOPED_TRACE(quiet);
    const RunResult run = RunProgram(program_, dir_.path(), {quiet});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "fbpage: area NEWS: no file base at " + Base("NEWS") + "\n");
    EXPECT_EQ(dir_.List("www"), (std::vector<std::string>{"index.htm", "uploads.htm"}));
  }

  // A failure still has its run-time error line, alone on standard output.
  std::filesystem::remove(dir_ / "base/UPLOADS.dat");
  const RunResult failed = RunProgram(program_, dir_.path(), {"--quiet"});
  EXPECT_EQ(failed.exitStatus, 2);
  EXPECT_EQ(failed.out, "Runtime error 002 at 0B3E:0027.\r\n");
  EXPECT_EQ(failed.err, "fbpage: cannot open " + Base("UPLOADS.dat") + ": No such file or directory\n");

  std::filesystem::remove(dir_ / "fbpage.cfg");
  const RunResult missing = RunProgram(program_, dir_.path(), {"-q"});
  EXPECT_EQ(missing.exitStatus, 255);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "fbpage: cannot open " + (dir_ / "fbpage.cfg") + ": No such file or directory\n");
}

// "DEVICE:INODE" of a file, as systemd puts the journal's stream in JOURNAL_STREAM.
std::string StreamIdentity(const std::string& path) {
  struct stat status{};
  if (::stat(path.c_str(), &status) != 0) return "";
  return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}

RunResult RunWithJournal(const std::string& program, const std::string& directory,
                         const std::vector<std::string>& arguments, bool outputToo) {
  const CapturePaths paths = MakeCapturePaths();
  StartOptions options;
  // systemd gives both streams one connection; here each is its own file,
  // so the variable names one of them.
  options.environment = {{"JOURNAL_STREAM", StreamIdentity(outputToo ? paths.out : paths.err)}};
  const int pid = StartProgram(program, directory, paths.out, paths.err, arguments, options);
  return WaitProgram(pid, paths.out, paths.err);
}

TEST_F(Options, InTheJournalStandardErrorLinesCarryTheirPriority) {
  Configure({"UPLOADS uploads.htm /dl Uploads", "NEWS news.htm /dl/news News"});
  const RunResult warned = RunWithJournal(program_, dir_.path(), {"-q"}, false);
  EXPECT_EQ(warned.exitStatus, 0);
  EXPECT_EQ(warned.err, "<4>fbpage: area NEWS: no file base at " + Base("NEWS") + "\n");

  std::filesystem::remove(dir_ / "base/UPLOADS.dat");
  const RunResult failed = RunWithJournal(program_, dir_.path(), {"-q"}, false);
  EXPECT_EQ(failed.exitStatus, 2);
  EXPECT_EQ(failed.out, "Runtime error 002 at 0B3E:0027.\r\n") << "standard output is no journal here";
  EXPECT_EQ(failed.err, "<3>fbpage: cannot open " + Base("UPLOADS.dat") + ": No such file or directory\n");

  const RunResult usage = RunWithJournal(program_, dir_.path(), {"--bogus"}, false);
  EXPECT_EQ(usage.exitStatus, 64);
  EXPECT_TRUE(usage.err.starts_with("<3>fbpage: unrecognized option '--bogus'\n")) << usage.err;

  // A variable that names another stream (inherited from a parent whose
  // output went elsewhere) marks nothing.
  const RunResult other = RunWithJournal(program_, dir_.path(), {"-q"}, true);
  EXPECT_EQ(other.err, "fbpage: cannot open " + Base("UPLOADS.dat") + ": No such file or directory\n");
  // There it is standard output that is the journal: the run-time error
  // line ends without the CR the journal would keep as data.
  EXPECT_EQ(other.out, "<3>Runtime error 002 at 0B3E:0027.\n");
}

// A program installed as a link elsewhere reads, and names in its help,
// the configuration beside the file the link points to.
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
