// --check reads what a run reads and writes nothing: a line per area on
// standard output, the run's warnings and reasons on standard error, and
// the exit status the run would have had.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <tuple>

#include "e2e_fixture.h"
#include "smb_writer.h"

namespace fbpage::testing {
namespace {

namespace fs = std::filesystem;

// Every file of a directory with its inode, modification time and bytes.
using Snapshot = std::map<std::string, std::tuple<ino_t, std::int64_t, std::string>>;

Snapshot Take(const std::string& directory) {
  Snapshot snapshot;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    struct stat status{};
    EXPECT_EQ(::lstat(entry.path().c_str(), &status), 0);
    snapshot[entry.path().filename()] = {status.st_ino,
                                         status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec,
                                         ReadWholeFile(entry.path())};
  }
  return snapshot;
}

class Checks : public Site {
 protected:
  Checks() {
    Area("UPLOADS", {{"README.TXT", "1234", "Read me first", {}}, {"TOOLS.ZIP", "1048576", "Tools", {"Line"}}});
    Area("EMPTY", {});
    WriteSmbBase(dir_ / "base", "CURRENT",
                 BuildSmbBase({{.name = "a.zip", .summary = "first", .size = 5000000000}}));
    Configure({"UPLOADS uploads.htm /dl/up Uploads", "EMPTY empty.htm /dl/empty Empty",
               "CURRENT current.htm /dl/cur Current", "NEWS news.htm /dl/news News"});
    // What an earlier run published, and a temporary a killed run left.
    WriteWholeFile(dir_ / "www/index.htm", "old index\r\n");
    WriteWholeFile(dir_ / "www/uploads.htm", "old uploads\r\n");
    WriteWholeFile(dir_ / "www/.fbpage-999999999-AAAAAA.tmp", "left\r\n");
  }
};

TEST_F(Checks, ReportsEveryAreaAndWritesNothing) {
  // Every other file a run publishes, in the modern layout, is checked too.
  WriteWholeFile(dir_ / "fbpage.ini",
                 "[pages]\nlayout = modern\n[new]\npage = new.htm\n[feed]\nfile = new.xml\n"
                 "base_url = https://bbs.example.org/\n[json]\nfile = files.json\n");
  const Snapshot before = Take(dir_ / "www");
  const RunResult run = RunProgram(program_, dir_.path(), {"--check"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out,
            "area UPLOADS: 2 files, 1,049,810 bytes\n"
            "area EMPTY: 0 files, 0 bytes\n"
            "area CURRENT: 1 file, 5,000,000,000 bytes\n"
            "area NEWS: no file base\n"
            "check: a run would write every page\n");
  EXPECT_EQ(run.err, "fbpage: area NEWS: no file base at " + Base("NEWS") + "\n");
  EXPECT_EQ(Take(dir_ / "www"), before);

  const RunResult quiet = RunProgram(program_, dir_.path(), {"--check", "-q"});
  EXPECT_EQ(quiet.exitStatus, 0);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, run.err);
  EXPECT_EQ(Take(dir_ / "www"), before);

  // The run after it writes them all.
  const RunResult published = Run();
  EXPECT_EQ(published.exitStatus, 0) << published.err;
  for (const char* name : {"current.htm", "empty.htm", "files.json", "index.htm", "new.htm", "new.xml", "uploads.htm"}) {
    EXPECT_NE(Take(dir_ / "www")[name], before.count(name) ? before.at(name) : Snapshot::mapped_type{}) << name;
  }
}

// Whatever keeps a run from finishing, the check ends with the status the
// run then has, and still writes nothing. An area's failure does not stop
// the check: every later area is reported too.
struct BrokenSite {
  const char* name;
  std::function<void(const TempDir&)> breakIt;
  // What the check says on each stream, given the site's directory; an
  // empty text is not compared.
  std::function<std::string(const TempDir&)> out;
  std::function<std::string(const TempDir&)> err;
};

std::string NotCompared(const TempDir&) { return ""; }

void Reconfigure(const TempDir& dir, const std::string& indexName, const std::string& areaLine) {
  WriteWholeFile(dir / "fbpage.cfg", CrLfLines({dir / "base", dir / "www", indexName, areaLine}));
}

const BrokenSite kBrokenSites[] = {
    {"data_file_missing", [](const TempDir& dir) { fs::remove(dir / "base/UPLOADS.dat"); },
     [](const TempDir&) {
       return std::string("area UPLOADS: a run would fail here with status 2 at 0B3E:0027\n"
                          "area EMPTY: 0 files, 0 bytes\n"
                          "area CURRENT: 1 file, 5,000,000,000 bytes\n"
                          "area NEWS: no file base\n"
                          "check: a run would end with status 2\n");
     },
     [](const TempDir& dir) {
       return "fbpage: cannot open " + dir / "base/UPLOADS.dat" + ": No such file or directory\n" +
              "fbpage: area NEWS: no file base at " + dir / "base/NEWS" + "\n";
     }},
    {"index_cut_inside_a_record", [](const TempDir& dir) { fs::resize_file(dir / "base/UPLOADS.ixb", 30); }, NotCompared,
     NotCompared},
    {"current_base_that_is_no_file_base",
     [](const TempDir& dir) { WriteWholeFile(dir / "base/CURRENT.shd", std::string(512, 'x')); }, NotCompared, NotCompared},
    {"output_directory_missing", [](const TempDir& dir) { Reconfigure(dir, "new/index.htm", "UPLOADS uploads.htm /dl/up Uploads"); },
     [](const TempDir&) { return std::string("check: a run would end with status 3\n"); },
     [](const TempDir& dir) {
       return "fbpage: cannot create " + dir / "www/new/index.htm" + ": No such file or directory\n";
     }},
    {"page_name_that_names_a_directory", [](const TempDir& dir) { Reconfigure(dir, "index.htm", "UPLOADS . /dl/up Uploads"); }, NotCompared,
     NotCompared},
    {"configuration_missing", [](const TempDir& dir) { fs::remove(dir / "fbpage.cfg"); },
     [](const TempDir&) { return std::string("check: a run would end with status 255\n"); },
     [](const TempDir& dir) { return "fbpage: cannot open " + dir / "fbpage.cfg" + ": No such file or directory\n"; }},
    {"wrong_settings", [](const TempDir& dir) { WriteWholeFile(dir / "fbpage.ini", "[nonsense]\n"); },
     [](const TempDir&) { return std::string("check: a run would end with status 78\n"); }, NotCompared},
};

void PrintTo(const BrokenSite& row, std::ostream* out) { *out << row.name; }

class BrokenChecks : public Checks, public ::testing::WithParamInterface<BrokenSite> {};

TEST_P(BrokenChecks, EndWithTheStatusTheRunWouldHave) {
  const BrokenSite& row = GetParam();
  row.breakIt(dir_);
  const Snapshot before = Take(dir_ / "www");

  const RunResult check = RunProgram(program_, dir_.path(), {"--check"});
  EXPECT_EQ(Take(dir_ / "www"), before);
  if (const std::string out = row.out(dir_); !out.empty()) {
    EXPECT_EQ(check.out, out);
  }
  if (const std::string err = row.err(dir_); !err.empty()) {
    EXPECT_EQ(check.err, err);
  }

  const RunResult run = RunProgram(program_, dir_.path());
  EXPECT_NE(run.exitStatus, 0) << "the row breaks the run";
  EXPECT_EQ(check.exitStatus, run.exitStatus) << check.out << check.err << "\nthe run:\n" << run.out << run.err;
  EXPECT_TRUE(check.out.ends_with("check: a run would end with status " + std::to_string(run.exitStatus) + "\n"))
      << check.out;
}

INSTANTIATE_TEST_SUITE_P(Rows, BrokenChecks, ::testing::ValuesIn(kBrokenSites),
                         [](const auto& info) { return std::string(info.param.name); });

// A check never takes the run lock, so it neither waits for a run nor keeps
// one from publishing.
TEST_F(Checks, TakesNoLock) {
  // Held as a run holds it: on the configuration's directory and on the file.
  const int heldDirectory = ::open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int heldFile = ::open((dir_ / "fbpage.cfg").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(heldDirectory, 0);
  ASSERT_GE(heldFile, 0);
  ASSERT_EQ(::flock(heldDirectory, LOCK_EX | LOCK_NB), 0);
  ASSERT_EQ(::flock(heldFile, LOCK_EX | LOCK_NB), 0);
  const RunResult run = RunProgram(program_, dir_.path());
  EXPECT_EQ(run.exitStatus, 255) << "a run waits for no lock: " << run.out;
  const RunResult check = RunProgram(program_, dir_.path(), {"--check"});
  EXPECT_EQ(check.exitStatus, 0) << check.err;
  EXPECT_TRUE(check.out.ends_with("check: a run would write every page\n")) << check.out;
  ::close(heldFile);
  ::close(heldDirectory);
}

}  // namespace
}  // namespace fbpage::testing
