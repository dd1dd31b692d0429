// Runs in broken and hostile surroundings: a supervisor that closes the
// standard descriptors, a configuration saved by a Windows editor, links and
// planted names where pages go, temporary files of killed runs, page paths
// that name no file, and signals at any moment. Each row checks the status,
// the console text, the reason line, which pages are old or new, and that no
// temporary file is left.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>

#include "e2e_fixture.h"
#include "faulty_program.h"
#include "platform/stale_temporaries.h"

namespace fbpage::testing {
namespace {

namespace fs = std::filesystem;

const std::string kOldIndex = "old index\r\n";
const std::string kOldArea = "old area\r\n";
const std::string kDoneConsole = std::string(kTitleLine) + "processing area: AREA .. done!\r\n";
const std::string kAreaConsole = std::string(kTitleLine) + "processing area: AREA";

bool IsTemporary(const std::string& name) { return name.starts_with(".fbpage-"); }

// The 16 hex digits that name this host and PID namespace in temporary
// names; the test and the runs it starts share both.
std::string ThisHost() { return platform::TemporaryNameHead().substr(8, 16); }

// ".fbpage-HOST-PID-", six letters or digits, ".tmp".
bool IsTemporaryOf(const std::string& name, int pid) {
  const std::string head = ".fbpage-" + ThisHost() + "-" + std::to_string(pid) + "-";
  if (!name.starts_with(head) || name.size() != head.size() + 10 || !name.ends_with(".tmp")) return false;
  const auto part = name.begin() + static_cast<std::ptrdiff_t>(head.size());
  return std::all_of(part, part + 6, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Sets a file's modification time `age` into the past.
void MakeOlder(const std::string& path, std::chrono::seconds age) {
  fs::last_write_time(path, fs::last_write_time(path) - age);
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

class Hostile : public Site {
 protected:
  // One area; a clean run gives the reference pages, then old pages take
  // their place.
  void SetUp() override {
    Configure({"AREA area.htm /dl/ Area"});
    Area("AREA", {{"README.TXT", "1234", "Read me first", {}}, {"TOOLS.ZIP", "99", "", {"Line one", "Line two"}}});
    const RunResult clean = Run();
    ASSERT_EQ(clean.exitStatus, 0) << clean.err;
    newIndex_ = Page("index.htm");
    newArea_ = Page("area.htm");
    WriteOld();
  }

  void WriteOld() {
    WriteWholeFile(dir_ / "www/index.htm", kOldIndex);
    WriteWholeFile(dir_ / "www/area.htm", kOldArea);
  }

  RunResult RunWith(const StartOptions& options, const std::vector<std::string>& arguments = {}) {
    const CapturePaths paths = MakeCapturePaths();
    return WaitProgram(StartProgram(program_, dir_.path(), paths.out, paths.err, arguments, options), paths.out,
                       paths.err);
  }

  // The temporary files in the output directory, its subdirectories and
  // the run's working directory.
  std::vector<std::string> Temporaries() const {
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir_.path())) {
      if (IsTemporary(entry.path().filename().string())) found.push_back(entry.path().string());
    }
    return found;
  }

  std::string RuntimeError(int status, const std::string& location) const {
    char line[64];
    std::snprintf(line, sizeof line, "Runtime error %03d at %s.\r\n", status, location.c_str());
    return line;
  }

  std::string MissingDataReason() const {
    return "fbpage: cannot open " + Base("AREA.dat") + ": No such file or directory\n";
  }

  std::string newIndex_;
  std::string newArea_;
};

// Closed standard descriptors: the files the run opens must not take their
// place, or console text lands in a page.
struct DescriptorCase {
  const char* name;
  std::vector<int> closed;
  bool failing;  // the area's .dat is missing: status 2
};

void PrintTo(const DescriptorCase& c, std::ostream* os) { *os << c.name; }

class ClosedDescriptors : public Hostile, public ::testing::WithParamInterface<DescriptorCase> {};

TEST_P(ClosedDescriptors, ConsoleTextNeverLandsInAPage) {
  const DescriptorCase& c = GetParam();
  if (c.failing) fs::remove(Base("AREA.dat"));
  StartOptions options;
  options.closed = c.closed;
  const RunResult run = RunWith(options);
  const auto isClosed = [&](int fd) { return std::find(c.closed.begin(), c.closed.end(), fd) != c.closed.end(); };

  EXPECT_EQ(run.exitStatus, c.failing ? 2 : 0) << run.err;
  const std::string console = c.failing ? kAreaConsole + RuntimeError(2, "0B3E:0027") : kDoneConsole;
  EXPECT_EQ(run.out, isClosed(1) ? "" : console);
  EXPECT_EQ(run.err, isClosed(2) || !c.failing ? "" : MissingDataReason());
  EXPECT_EQ(Page("index.htm"), c.failing ? kOldIndex : newIndex_);
  EXPECT_EQ(Page("area.htm"), c.failing ? kOldArea : newArea_);
  EXPECT_EQ(dir_.List("www"), (std::vector<std::string>{"area.htm", "index.htm"}));
  EXPECT_TRUE(Temporaries().empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, ClosedDescriptors,
                         ::testing::Values(DescriptorCase{"all_three", {0, 1, 2}, false},
                                           DescriptorCase{"input_and_output", {0, 1}, false},
                                           DescriptorCase{"input_and_output_in_a_failing_run", {0, 1}, true},
                                           DescriptorCase{"error_in_a_failing_run", {2}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Hostile, AByteOrderMarkBeforeLine1IsSkipped) {
  WriteWholeFile(dir_ / "fbpage.cfg", "\xEF\xBB\xBF" + ReadWholeFile(dir_ / "fbpage.cfg"));
  const RunResult run = Run();
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, kDoneConsole);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Page("index.htm"), newIndex_);
  EXPECT_EQ(Page("area.htm"), newArea_);
  EXPECT_TRUE(Temporaries().empty());
}

TEST_F(Hostile, AByteOrderMarkOnLine2IsPartOfTheDirectory) {
  const std::string www = "\xEF\xBB\xBF" + dir_ / "www";
  WriteWholeFile(dir_ / "fbpage.cfg", CrLfLines({dir_ / "base", www, "index.htm", "AREA area.htm /dl/ Area"}));
  const RunResult run = Run();
  EXPECT_EQ(run.exitStatus, 3);
  EXPECT_EQ(run.out, std::string(kTitleLine) + RuntimeError(3, "0A12:0112"));
  EXPECT_EQ(run.err, "fbpage: cannot create " + www + "/index.htm: No such file or directory\n");
  EXPECT_EQ(Page("index.htm"), kOldIndex);
  EXPECT_EQ(Page("area.htm"), kOldArea);
  EXPECT_TRUE(Temporaries().empty());
}

// A symbolic link at a page's name, put there by whoever may write the
// output directory: the page replaces the link and takes nothing from what
// it points to, neither its mode nor (as root) its owner.
enum class LinkTarget { kFile, kNothing, kDirectory };

struct LinkCase {
  const char* name;
  const char* page;
  LinkTarget target;
  bool failing;  // the page's close fails: status 101, the link stays
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class LinkAtPageName : public Hostile, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkAtPageName, IsReplacedAndItsTargetLeftAlone) {
  const LinkCase& c = GetParam();
  const std::string elsewhere = dir_.MakeDir("elsewhere");
  const std::string targetFile = elsewhere + "/target.htm";
  const std::string targetBytes = "someone else's page\r\n";
  WriteWholeFile(targetFile, targetBytes);
  ASSERT_EQ(::chmod(targetFile.c_str(), 0604), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(targetFile.c_str(), 65534, 65534), 0);
  }
  const std::string pointsTo = c.target == LinkTarget::kFile      ? targetFile
                               : c.target == LinkTarget::kNothing ? elsewhere + "/absent.htm"
                                                                  : elsewhere;
  const std::string page = dir_ / "www/" + c.page;
  fs::remove(page);
  fs::create_symlink(pointsTo, page);

  std::vector<std::string> faults;
  if (c.failing) {
    program_ = InstallProgram(dir_.path(), FaultyProgram());
    faults.push_back(FaultArgument("close", std::string("/") + c.page, 1, EIO));
  }
  const RunResult run = RunProgram(program_, dir_.path(), faults);

  const bool index = std::string(c.page) == "index.htm";
  if (c.failing) {
    EXPECT_EQ(run.exitStatus, 101);
    EXPECT_EQ(run.out, index ? kDoneConsole + RuntimeError(101, "0A12:0233")
                             : kAreaConsole + RuntimeError(101, "0B3E:025E"));
    EXPECT_EQ(run.err, "fbpage: cannot close " + page + ": Input/output error\n");
    EXPECT_TRUE(fs::is_symlink(page));
    EXPECT_EQ(fs::read_symlink(page), pointsTo);
  } else {
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, kDoneConsole);
    EXPECT_EQ(run.err, "");
    struct stat info;
    ASSERT_EQ(::lstat(page.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    // A new page's mode, as a plain create gives it.
    const mode_t created = 0666 & ~CurrentUmask();
    ASSERT_NE(created, 0604u);
    EXPECT_EQ(info.st_mode & 07777, created);
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_EQ(ReadWholeFile(page), index ? newIndex_ : newArea_);
  }
  // The other page is as a run without a link leaves it.
  if (index) {
    EXPECT_EQ(Page("area.htm"), newArea_);
  } else {
    EXPECT_EQ(Page("index.htm"), c.failing ? kOldIndex : newIndex_);
  }
  EXPECT_EQ(ReadWholeFile(targetFile), targetBytes);
  struct stat target;
  ASSERT_EQ(::stat(targetFile.c_str(), &target), 0);
  EXPECT_EQ(target.st_mode & 07777, 0604u);
  if (root) {
    EXPECT_EQ(target.st_uid, 65534u);
  }
  EXPECT_EQ(dir_.List("elsewhere"), std::vector<std::string>{"target.htm"});
  EXPECT_TRUE(Temporaries().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LinkAtPageName,
    ::testing::Values(LinkCase{"area_page_to_a_file", "area.htm", LinkTarget::kFile, false},
                      LinkCase{"index_page_to_a_file", "index.htm", LinkTarget::kFile, false},
                      LinkCase{"area_page_to_nothing", "area.htm", LinkTarget::kNothing, false},
                      LinkCase{"area_page_to_a_directory", "area.htm", LinkTarget::kDirectory, false},
                      LinkCase{"area_page_in_a_failing_run", "area.htm", LinkTarget::kFile, true},
                      LinkCase{"index_page_in_a_failing_run", "index.htm", LinkTarget::kFile, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Page paths that name no file are refused at their create, before any
// temporary file is made for them.
class PathNamesNoFile;

struct PathCase {
  const char* name;
  // Writes the configuration; gives the console text before the run-time
  // error line and the name the reason line gives.
  std::function<std::pair<std::string, std::string>(PathNamesNoFile&)> setup;
  const char* location;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class PathNamesNoFile : public Hostile, public ::testing::WithParamInterface<PathCase> {
 public:
  using Site::Configure;
  const TempDir& Dir() const { return dir_; }
};

TEST_P(PathNamesNoFile, FailsAtTheCreateWithStatus5) {
  const PathCase& c = GetParam();
  dir_.MakeDir("www/sub");
  const auto [console, named] = c.setup(*this);
  const RunResult run = Run();
  EXPECT_EQ(run.exitStatus, 5);
  EXPECT_EQ(run.out, console + RuntimeError(5, c.location));
  EXPECT_EQ(run.err, "fbpage: cannot create " + named + ": Is a directory\n");
  EXPECT_EQ(Page("index.htm"), kOldIndex);
  EXPECT_EQ(Page("area.htm"), kOldArea);
  EXPECT_EQ(dir_.List("www"), (std::vector<std::string>{"area.htm", "index.htm", "sub"}));
  EXPECT_TRUE(dir_.List("www/sub").empty());
  EXPECT_TRUE(Temporaries().empty());
}

const std::string kNul(1, '\0');

const PathCase kPathCases[] = {
    {"index_path_cut_to_nothing_by_a_nul",
     [](PathNamesNoFile& site) {
       // The NUL begins the output directory, so the whole path is cut.
       const TempDir& dir = site.Dir();
       WriteWholeFile(dir / "fbpage.cfg",
                      CrLfLines({dir / "base", kNul + dir / "www", "index.htm", "AREA area.htm /dl/ Area"}));
       return std::pair{std::string(kTitleLine), "^@" + dir / "www/index.htm"};
     },
     "0A12:0112"},
    {"index_page_name_of_a_directory",
     [](PathNamesNoFile& site) {
       site.Configure({"AREA area.htm /dl/ Area"}, "sub");
       return std::pair{std::string(kTitleLine), site.Dir() / "www/sub"};
     },
     "0A12:0112"},
    {"area_page_name_of_a_directory",
     [](PathNamesNoFile& site) {
       site.Configure({"AREA sub /dl/ Area"});
       return std::pair{kAreaConsole, site.Dir() / "www/sub"};
     },
     "0B3E:0090"},
    {"area_page_name_cut_to_nothing_by_a_nul",
     [](PathNamesNoFile& site) {
       site.Configure({"AREA " + kNul + "x.htm /dl/ Area"});
       return std::pair{kAreaConsole, site.Dir() / "www/"};
     },
     "0B3E:0090"},
};

INSTANTIATE_TEST_SUITE_P(Rows, PathNamesNoFile, ::testing::ValuesIn(kPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

// File base files that are there but cannot be used. Only an index file
// that is not there or is no regular file makes a missing area; one that is
// there but does not open, or a directory the run may not search, ends the
// run, so cron says why the pages go stale. A FIFO or a device is never
// read, so it cannot hang the run.
struct UnusableCase {
  const char* name;
  std::function<void(const TempDir&)> setup;
  bool needsAnotherUser;  // permissions that root would pass over
  int status;             // 0: the area is missing
  const char* location;
  const char* file;  // in the file base directory, as the reason line names it
  const char* reason;
};

void PrintTo(const UnusableCase& c, std::ostream* os) { *os << c.name; }

class UnusableFileBaseFile : public Hostile, public ::testing::WithParamInterface<UnusableCase> {
 protected:
  // Root reads every file whatever its mode, so permission rows run as
  // nobody, who is then given the whole site.
  RunResult RunAsAnotherUser() {
    if (::geteuid() != 0) return Run();
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir_.path())) {
      EXPECT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
    }
    EXPECT_EQ(::lchown(dir_.path().c_str(), kNobody, kNobody), 0);
    StartOptions options;
    options.uid = options.gid = kNobody;
    return RunWith(options);
  }
  static constexpr int kNobody = 65534;
};

TEST_P(UnusableFileBaseFile, IsAMissingAreaOrEndsTheRun) {
  const UnusableCase& c = GetParam();
  if (c.needsAnotherUser && ::geteuid() == 0) {
    // nobody must reach the site: its parents must let others search them.
    for (fs::path up = fs::path(dir_.path()).parent_path(); up != up.root_path(); up = up.parent_path()) {
      if ((fs::status(up).permissions() & fs::perms::others_exec) == fs::perms::none) {
        GTEST_SKIP() << "nobody cannot reach " << up << ", so permissions cannot be tried as a non-root user";
      }
    }
  }
  c.setup(dir_);
  const RunResult run = c.needsAnotherUser ? RunAsAnotherUser() : Run();
  // Undo what would keep the checks below (and the clean-up) from reading.
  ::chmod((dir_ / "base").c_str(), 0755);

  EXPECT_EQ(run.exitStatus, c.status) << run.err;
  if (c.status == 0) {
    EXPECT_EQ(run.out, kAreaConsole + "\rarea: " + Base("AREA") + " doesn't exist!\r\n");
    EXPECT_EQ(run.err, "fbpage: area AREA: no file base at " + Base("AREA") + "\n");
    EXPECT_EQ(Page("index.htm"), newIndex_);
  } else {
    EXPECT_EQ(run.out, kAreaConsole + RuntimeError(c.status, c.location));
    EXPECT_EQ(run.err, "fbpage: cannot open " + Base(c.file) + ": " + c.reason + "\n");
    EXPECT_EQ(Page("index.htm"), kOldIndex);
  }
  EXPECT_EQ(Page("area.htm"), kOldArea);
  EXPECT_EQ(dir_.List("www"), (std::vector<std::string>{"area.htm", "index.htm"}));
  EXPECT_TRUE(Temporaries().empty());
}

// Puts a FIFO where a file base file was.
void MakeFifo(const TempDir& dir, const std::string& name) {
  const std::string path = dir / ("base/" + name);
  fs::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
}

const UnusableCase kUnusableCases[] = {
    {"index_file_not_readable",
     [](const TempDir& dir) { fs::permissions(dir / "base/AREA.ixb", fs::perms::none); },
     true, 5, "0B3E:0012", "AREA.ixb", "Permission denied"},
    {"file_base_directory_not_searchable",
     [](const TempDir& dir) { ASSERT_EQ(::chmod((dir / "base").c_str(), 0644), 0); },
     true, 5, "0B3E:0012", "AREA.ixb", "Permission denied"},
    {"index_file_a_fifo", [](const TempDir& dir) { MakeFifo(dir, "AREA.ixb"); }, false, 0, "", "", ""},
    {"index_file_a_directory",
     [](const TempDir& dir) {
       fs::remove(dir / "base/AREA.ixb");
       dir.MakeDir("base/AREA.ixb");
     },
     false, 0, "", "", ""},
    {"index_file_a_device",
     [](const TempDir& dir) {
       fs::remove(dir / "base/AREA.ixb");
       fs::create_symlink("/dev/zero", dir / "base/AREA.ixb");
     },
     false, 0, "", "", ""},
    {"data_file_a_fifo", [](const TempDir& dir) { MakeFifo(dir, "AREA.dat"); }, false, 5, "0B3E:0027", "AREA.dat",
     "not a regular file"},
    {"data_file_a_device",
     [](const TempDir& dir) {
       fs::remove(dir / "base/AREA.dat");
       fs::create_symlink("/dev/zero", dir / "base/AREA.dat");
     },
     false, 5, "0B3E:0027", "AREA.dat", "not a regular file"},
    {"extended_file_a_fifo", [](const TempDir& dir) { MakeFifo(dir, "AREA.exb"); }, false, 5, "0C4A:0019",
     "AREA.exb", "not a regular file"},
};

INSTANTIATE_TEST_SUITE_P(Rows, UnusableFileBaseFile, ::testing::ValuesIn(kUnusableCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Paths are composed whole from the configuration's texts: two page names
// that differ only past the 255th byte of their paths stay two pages, and
// the index links the page that was written.
TEST_F(Hostile, LongPagePathsAreComposedWhole) {
  std::string deep = dir_ / "www";
  while (deep.size() < 240) deep += "/" + std::string(40, 'd');
  deep.resize(240);
  fs::create_directories(deep);
  const std::string one = std::string(30, 'p') + "-one.htm";
  const std::string two = std::string(30, 'p') + "-two.htm";
  ASSERT_GT(deep.size() + 1 + one.size(), 255u);
  WriteWholeFile(dir_ / "fbpage.cfg", CrLfLines({dir_ / "base", deep, "index.htm", "AREA " + one + " /dl/ One",
                                                 "AREA " + two + " /dl/ Two"}));
  const RunResult run = Run();
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, kDoneConsole + "processing area: AREA .. done!\r\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(dir_.List(deep.substr(dir_.path().size() + 1)), (std::vector<std::string>{"index.htm", one, two}));
  EXPECT_NE(ReadWholeFile(deep + "/" + one).find("One"), std::string::npos);
  EXPECT_NE(ReadWholeFile(deep + "/" + two).find("Two"), std::string::npos);
  const std::string index = ReadWholeFile(deep + "/index.htm");
  EXPECT_NE(index.find("<a href=\"" + one + "\">One</a>"), std::string::npos);
  EXPECT_NE(index.find("<a href=\"" + two + "\">Two</a>"), std::string::npos);
  EXPECT_EQ(Page("index.htm"), kOldIndex);
  EXPECT_EQ(Page("area.htm"), kOldArea);
  EXPECT_TRUE(Temporaries().empty());
}

// A whole path the system refuses gives its own error: an area code that
// makes the index file's name longer than a name may be is status 3, not a
// missing area under a cut name. The console line keeps its cut.
TEST_F(Hostile, APathTooLongForTheSystemGivesStatus3) {
  const std::string code = std::string(252, 'C');
  Configure({code + " a"});
  const RunResult run = Run();
  EXPECT_EQ(run.exitStatus, 3);
  const std::string console = ("processing area: " + code).substr(0, 255);
  EXPECT_EQ(run.out, std::string(kTitleLine) + console + RuntimeError(3, "0B3E:0012"));
  EXPECT_EQ(run.err, "fbpage: cannot open " + Base(code + ".ixb") + ": File name too long\n");
  EXPECT_EQ(Page("index.htm"), kOldIndex);
  EXPECT_EQ(Page("area.htm"), kOldArea);
  EXPECT_EQ(dir_.List("www"), (std::vector<std::string>{"area.htm", "index.htm"}));
  EXPECT_TRUE(Temporaries().empty());
}

// Many areas of lower-case files: the names of the file base directory
// are read once and serve every area after, each found as if named in the
// configured case, a missing area among them still missing.
TEST_F(Hostile, AreasOfLowerCaseFilesAreFoundFromOneReadOfTheirDirectory) {
  std::vector<std::string> lines;
  for (const char* code : {"ONE", "TWO", "THREE"}) {
    lines.push_back(std::string(code) + " " + code + ".htm /dl/ " + code);
    Area(code, {{"A.TXT", "1", "plain", {}}, {"B.ZIP", "22", "", {"described", "twice"}}});
  }
  lines.push_back("GONE gone.htm /dl/ Gone");
  Configure(lines);
  const RunResult reference = Run();
  ASSERT_EQ(reference.exitStatus, 0) << reference.err;
  std::vector<std::pair<std::string, std::string>> pages;
  for (const std::string name : {"index.htm", "ONE.htm", "TWO.htm", "THREE.htm"}) {
    pages.push_back({name, Page(name)});
    WriteWholeFile(dir_ / ("www/" + name), "old\r\n");
  }

  for (const std::string& name : dir_.List("base")) {
    if (name.starts_with("ONE") || name.starts_with("TWO")) {
      std::string lower = name;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      fs::rename(dir_ / ("base/" + name), dir_ / ("base/" + lower));
    }
  }
  const RunResult run = Run();
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, reference.out);
  EXPECT_NE(run.out.find("\rarea: " + Base("GONE") + " doesn't exist!"), std::string::npos);
  EXPECT_EQ(run.err, "fbpage: area GONE: no file base at " + Base("GONE") + "\n");
  for (const auto& [name, bytes] : pages) EXPECT_EQ(Page(name), bytes) << name;
  EXPECT_TRUE(Temporaries().empty());
}

// Names planted in advance under the run's own process id, in every form a
// counter would give, stop nothing: the names have a random part.
TEST_F(Hostile, PlantedTemporaryNamesDoNotStopTheRun) {
  int hold[2];
  ASSERT_EQ(::pipe(hold), 0);
  const CapturePaths paths = MakeCapturePaths();
  const int pid = StartProgram(program_, dir_.path(), paths.out, paths.err, {}, HeldUntilReadable(hold[0]));
  ::close(hold[0]);
  std::vector<std::string> planted;
  for (int n = 0; n < 100; ++n) {
    for (const std::string& head : {".fbpage-" + ThisHost() + "-", std::string(".fbpage-")}) {
      planted.push_back(head + std::to_string(pid) + "-" + std::to_string(n) + ".tmp");
      WriteWholeFile(dir_ / "www/" + planted.back(), "planted\r\n");
    }
  }
  ASSERT_EQ(::write(hold[1], "x", 1), 1);
  ::close(hold[1]);
  const RunResult run = WaitProgram(pid, paths.out, paths.err);

  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, kDoneConsole);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Page("index.htm"), newIndex_);
  EXPECT_EQ(Page("area.htm"), newArea_);
  // A live process's files are its own: the run's own are not removed either.
  for (const std::string& name : planted) EXPECT_EQ(Page(name), "planted\r\n") << name;
  EXPECT_EQ(Temporaries().size(), planted.size());
}

// A run killed by SIGKILL or a power cut leaves its temporary file; the next
// run removes those of this host's processes that are gone, in every
// directory it writes pages into. Those of another host or PID namespace
// (an NFS mount, a container), and of the older names without a host, go
// only once they have not been written to for six hours.
TEST_F(Hostile, TemporaryFilesOfEndedProcessesAreRemoved) {
  const pid_t gone = ::fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const std::string dead = std::to_string(gone);
  const std::string live = std::to_string(::getpid());
  const std::string host = ".fbpage-" + ThisHost() + "-";
  const std::string other = std::string(".fbpage-") + (ThisHost() == "0123456789abcdef" ? "fedcba9876543210" : "0123456789abcdef") + "-";

  Configure({"AREA area.htm /dl/ Area", "SUB sub/two.htm /dl/ Two"});
  Area("SUB", {{"TWO.TXT", "2", "two", {}}});
  dir_.MakeDir("www/sub");
  struct Row {
    std::string name;
    std::chrono::seconds age;
    bool stale;
  };
  using std::chrono::hours;
  using std::chrono::seconds;
  const std::vector<Row> rows = {
      {"www/" + host + dead + "-Xq3Zr8.tmp", seconds(0), true},
      {"www/" + host + dead + "-7.tmp", seconds(0), true},
      {"www/sub/" + host + dead + "-aaaaaa.tmp", seconds(0), true},
      {"www/" + host + live + "-Xq3Zr8.tmp", hours(7), false},  // a live process's, however old
      {"www/" + other + dead + "-Xq3Zr8.tmp", seconds(0), false},
      {"www/" + other + live + "-Xq3Zr8.tmp", hours(5) + std::chrono::minutes(59), false},
      {"www/" + other + live + "-Yq3Zr8.tmp", hours(6) + seconds(5), true},
      {"www/.fbpage-" + dead + "-Xq3Zr8.tmp", seconds(0), false},
      {"www/.fbpage-" + live + "-Yq3Zr8.tmp", hours(6) + seconds(5), true},
      {"www/.fbpage-" + dead + ".tmp", hours(7), false},
      {"www/.fbpage-0" + dead + "-a.tmp", hours(7), false},
      {"www/.fbpage-" + dead + "-a.htm", hours(7), false},
      {"base/" + host + dead + "-Xq3Zr8.tmp", hours(7), false},  // pages are not written there
  };
  for (const Row& row : rows) {
    WriteWholeFile(dir_ / row.name, "half a page");
    MakeOlder(dir_ / row.name, row.age);
  }

  const RunResult run = Run();
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, kDoneConsole + "processing area: SUB .. done!\r\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Page("area.htm"), newArea_);
  EXPECT_TRUE(Page("sub/two.htm").ends_with("</body>\r\n"));
  std::size_t kept = 0;
  for (const Row& row : rows) {
    EXPECT_EQ(fs::exists(dir_ / row.name), !row.stale) << row.name;
    if (!row.stale) ++kept;
  }
  EXPECT_EQ(Temporaries().size(), kept);
}

// One area whose page is larger than a chunk of page bytes, so that a run
// stopped at its first write of it is writing both its pages, and old pages
// of both names.
class PausedRun : public Site {
 protected:
  void SetUp() override {
    std::vector<TestFile> files;
    for (int i = 0; i < 2000; ++i) {
      files.push_back({std::to_string(i).insert(0, 1, 'F') + ".TXT", "12345", "a file", {}});
    }
    Configure({"BIG big.htm /dl/ Big"});
    Area("BIG", files);
    WriteWholeFile(dir_ / "www/index.htm", kOldIndex);
    WriteWholeFile(dir_ / "www/big.htm", kOldArea);
  }

  // For the test build of the program: it stops itself at its area page's
  // first write, when both pages' temporary files stand in the output
  // directory, however busy the machine.
  static std::string StopAtTheAreaPage() { return PauseArgument("write", "/big.htm", 1); }

  // Waits until a process of the process group `group` has stopped itself,
  // and gives the names of the temporary files.
  void WaitUntilStopped(int group, std::vector<std::string>& names) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!GroupHasAStoppedProcess(group)) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the run never came to its stop";
      ::usleep(1000);
    }
    names.clear();
    for (const std::string& name : dir_.List("www")) {
      if (IsTemporary(name)) names.push_back(name);
    }
    ASSERT_EQ(names.size(), 2u);
  }

 private:
  // From each /proc/PID/stat: the state and the process group, after the
  // program's name in parentheses.
  static bool GroupHasAStoppedProcess(int group) {
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
      const std::string stat = ReadWholeFile(entry.path() / "stat");
      const std::size_t close = stat.rfind(')');
      if (close == std::string::npos) continue;
      char state = 0;
      int parent = 0, processGroup = 0;
      if (std::sscanf(stat.c_str() + close + 1, " %c %d %d", &state, &parent, &processGroup) == 3 &&
          state == 'T' && processGroup == group) {
        return true;
      }
    }
    return false;
  }
};

// A run stopped while two pages are being written shows their temporary
// names; SIGTERM or SIGHUP then ends it with both removed.
class TemporaryNames : public PausedRun, public ::testing::WithParamInterface<int> {};

TEST_P(TemporaryNames, CarryThePidAndARandomPartAndGoWithTheRun) {
  program_ = InstallProgram(dir_.path(), FaultyProgram());
  const CapturePaths paths = MakeCapturePaths();
  const int pid = StartProgram(program_, dir_.path(), paths.out, paths.err, {StopAtTheAreaPage()});
  std::vector<std::string> names;
  ASSERT_NO_FATAL_FAILURE(WaitUntilStopped(pid, names));
  for (const std::string& name : names) EXPECT_TRUE(IsTemporaryOf(name, pid)) << name;
  EXPECT_NE(names[0], names[1]);

  ::kill(pid, GetParam());
  ::kill(pid, SIGCONT);
  const RunResult run = WaitProgram(pid, paths.out, paths.err);
  EXPECT_EQ(run.exitStatus, 255);
  EXPECT_EQ(run.out, std::string(kTitleLine) + "processing area: BIG");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Page("index.htm"), kOldIndex);
  EXPECT_EQ(Page("big.htm"), kOldArea);
  EXPECT_EQ(dir_.List("www"), (std::vector<std::string>{"big.htm", "index.htm"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, TemporaryNames, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(info.param == SIGTERM ? "term" : "hup"); });

// Two runs of one installation overlap (a slow run, a */15 cron line): the
// second finds the first holding the configuration, says so and writes
// nothing; the first finishes as if alone, and a run after it goes ahead.
class OneRunAtATime : public PausedRun {};

TEST_F(OneRunAtATime, ASecondRunWritesNothingWhileTheFirstIsInProgress) {
  // The first run, stopped while it writes its pages.
  program_ = InstallProgram(dir_.path(), FaultyProgram());
  const CapturePaths firstPaths = MakeCapturePaths();
  const int first = StartProgram(program_, dir_.path(), firstPaths.out, firstPaths.err, {StopAtTheAreaPage()});
  std::vector<std::string> temporaries;
  ASSERT_NO_FATAL_FAILURE(WaitUntilStopped(first, temporaries));
  const std::vector<std::string> during = dir_.List("www");

  const RunResult second = RunProgram(program_, dir_.path());
  EXPECT_EQ(second.exitStatus, 255);
  EXPECT_EQ(second.out, std::string(kTitleLine) + "another run is in progress\r\n");
  EXPECT_EQ(second.err, "fbpage: cannot lock " + dir_ / "fbpage.cfg: another run is in progress\n");
  EXPECT_EQ(dir_.List("www"), during);  // the first run's temporary files, and nothing new
  EXPECT_EQ(Page("index.htm"), kOldIndex);
  EXPECT_EQ(Page("big.htm"), kOldArea);

  ::kill(first, SIGCONT);
  const RunResult finished = WaitProgram(first, firstPaths.out, firstPaths.err);
  EXPECT_EQ(finished.exitStatus, 0) << finished.err;
  EXPECT_EQ(finished.out, std::string(kTitleLine) + "processing area: BIG .. done!\r\n");
  const std::string index = Page("index.htm");
  const std::string big = Page("big.htm");
  EXPECT_TRUE(big.ends_with("</body>\r\n"));
  EXPECT_EQ(dir_.List("www"), (std::vector<std::string>{"big.htm", "index.htm"}));

  const RunResult after = RunProgram(program_, dir_.path());
  EXPECT_EQ(after.exitStatus, 0) << after.err;
  EXPECT_EQ(after.out, finished.out);
  EXPECT_EQ(Page("index.htm"), index);
  EXPECT_EQ(Page("big.htm"), big);
  EXPECT_EQ(dir_.List("www"), (std::vector<std::string>{"big.htm", "index.htm"}));
}

// A configuration replaced while a run is in progress, as editors, sed -i
// and configuration tools do (a new file renamed over it), or removed and
// written anew: the lock holds for the path, so a second run still finds
// the first in progress, and only a run after the first reads the new one.
struct ReplaceCase {
  const char* name;
  void (*replace)(const std::string& path, const std::string& text);
};

class ReplacedConfiguration : public PausedRun, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(ReplacedConfiguration, StillHoldsTheLockOfTheRunInProgress) {
  program_ = InstallProgram(dir_.path(), FaultyProgram());
  const CapturePaths firstPaths = MakeCapturePaths();
  const int first = StartProgram(program_, dir_.path(), firstPaths.out, firstPaths.err, {StopAtTheAreaPage()});
  std::vector<std::string> temporaries;
  ASSERT_NO_FATAL_FAILURE(WaitUntilStopped(first, temporaries));
  const std::string configPath = dir_ / "fbpage.cfg";
  const std::string replaced = ReadWholeFile(configPath) + "BIG second.htm /dl/ Second\r\n";
  GetParam().replace(configPath, replaced);
  ASSERT_EQ(ReadWholeFile(configPath), replaced);
  const std::vector<std::string> during = dir_.List("www");

  const RunResult second = RunProgram(program_, dir_.path());
  EXPECT_EQ(second.exitStatus, 255);
  EXPECT_EQ(second.out, std::string(kTitleLine) + "another run is in progress\r\n");
  EXPECT_EQ(second.err, "fbpage: cannot lock " + configPath + ": another run is in progress\n");
  EXPECT_EQ(dir_.List("www"), during);

  ::kill(first, SIGCONT);
  const RunResult finished = WaitProgram(first, firstPaths.out, firstPaths.err);
  EXPECT_EQ(finished.exitStatus, 0) << finished.err;
  EXPECT_EQ(finished.out, std::string(kTitleLine) + "processing area: BIG .. done!\r\n");
  EXPECT_EQ(dir_.List("www"), (std::vector<std::string>{"big.htm", "index.htm"}));

  const RunResult after = RunProgram(program_, dir_.path());
  EXPECT_EQ(after.exitStatus, 0) << after.err;
  EXPECT_EQ(after.out, finished.out + "processing area: BIG .. done!\r\n");
  EXPECT_EQ(dir_.List("www"), (std::vector<std::string>{"big.htm", "index.htm", "second.htm"}));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ReplacedConfiguration,
    ::testing::Values(ReplaceCase{"renamed_over",
                                  [](const std::string& path, const std::string& text) {
                                    WriteWholeFile(path + ".new", text);
                                    fs::rename(path + ".new", path);
                                  }},
                      ReplaceCase{"removed_and_written_anew",
                                  [](const std::string& path, const std::string& text) {
                                    fs::remove(path);
                                    WriteWholeFile(path, text);
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the configuration's directory cannot be read (mode 0311), the lock
// is taken on the configuration itself, as the best left there.
TEST_F(Hostile, AConfigurationInAnUnreadableDirectoryIsLockedItself) {
  if (::geteuid() != 0) GTEST_SKIP() << "permissions are tried as nobody, which needs root";
  for (fs::path up = fs::path(dir_.path()).parent_path(); up != up.root_path(); up = up.parent_path()) {
    if ((fs::status(up).permissions() & fs::perms::others_exec) == fs::perms::none) {
      GTEST_SKIP() << "nobody cannot reach " << up;
    }
  }
  constexpr int kNobody = 65534;
  const std::string etc = dir_.MakeDir("etc");
  const std::string config = etc + "/site.cfg";
  WriteWholeFile(config, ReadWholeFile(dir_ / "fbpage.cfg"));
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir_.path())) {
    ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
  }
  ASSERT_EQ(::lchown(dir_.path().c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(etc.c_str(), 0311), 0);
  const int held = ::open(config.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  StartOptions options;
  options.uid = options.gid = kNobody;

  const RunResult refused = RunWith(options, {"-c", config});
  EXPECT_EQ(refused.exitStatus, 255);
  EXPECT_EQ(refused.out, std::string(kTitleLine) + "another run is in progress\r\n");
  EXPECT_EQ(refused.err, "fbpage: cannot lock " + config + ": another run is in progress\n");
  EXPECT_EQ(Page("index.htm"), kOldIndex);

  ::close(held);
  const RunResult run = RunWith(options, {"-c", config});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(Page("index.htm"), newIndex_);
  ::chmod(etc.c_str(), 0755);
}

// A second installation writing into the same output directory from another
// PID namespace (a container), under a process id that means nothing here:
// while it runs its temporary files are left alone, so it finishes and
// publishes; once killed, its files go only when six hours old.
class OtherNamespace : public PausedRun {
 protected:
  static constexpr char kUnshare[] = "/usr/bin/unshare";

  // Starts the first installation's run in a new PID namespace (with its
  // own /proc, as a container has), where it is not the first process,
  // under a process id near the top of the range: one no process has here.
  int StartInNewNamespace(const CapturePaths& paths) {
    const std::string top = ReadWholeFile("/proc/sys/kernel/pid_max");
    const long next = std::max(1000L, std::atol(top.c_str()) - 100);
    const std::string script = "echo " + std::to_string(next) + " > /proc/sys/kernel/ns_last_pid 2>/dev/null; ./fbpage " +
                               StopAtTheAreaPage() + "; exit $?";
    return StartProgram(kUnshare, dir_.path(), paths.out, paths.err,
                        {"--pid", "--fork", "--mount-proc", "/bin/sh", "-c", script});
  }

  // A run of the second installation, in this namespace, to its end.
  void RunOther() {
    const RunResult other = RunProgram(dir_ / "other/fbpage", dir_ / "other");
    EXPECT_EQ(other.exitStatus, 0) << other.err;
    EXPECT_EQ(other.out, std::string(kTitleLine) + "processing area: SMALL .. done!\r\n");
  }
};

TEST_F(OtherNamespace, ItsTemporariesAreKeptWhileItRunsAndGoByAgeOnceKilled) {
  if (!fs::exists(kUnshare)) GTEST_SKIP() << kUnshare << " is not installed (util-linux)";
  const RunResult probe = RunProgram(kUnshare, dir_.path(), {"--pid", "--fork", "--mount-proc", "/bin/true"});
  if (probe.exitStatus != 0) GTEST_SKIP() << "unshare -p --mount-proc is refused here: " << probe.err;
  program_ = InstallProgram(dir_.path(), FaultyProgram());
  dir_.MakeDir("other");
  InstallProgram(dir_ / "other");
  WriteWholeFile(dir_ / "other/fbpage.cfg",
                 CrLfLines({dir_ / "base", dir_ / "www", "other.htm", "SMALL small.htm /dl/ Small"}));
  Area("SMALL", {{"ONE.TXT", "1", "one", {}}});

  const CapturePaths paths = MakeCapturePaths();
  const int first = StartInNewNamespace(paths);
  std::vector<std::string> names;
  ASSERT_NO_FATAL_FAILURE(WaitUntilStopped(first, names));
  for (const std::string& name : names) {
    EXPECT_TRUE(name.starts_with(".fbpage-")) << name;
    EXPECT_FALSE(name.starts_with(".fbpage-" + ThisHost() + "-")) << name << ": the host part names this namespace";
  }
  RunOther();
  for (const std::string& name : names) EXPECT_TRUE(fs::exists(dir_ / "www/" + name)) << name;
  ::kill(-first, SIGCONT);
  const RunResult finished = WaitProgram(first, paths.out, paths.err);
  EXPECT_EQ(finished.exitStatus, 0) << finished.out << finished.err;
  EXPECT_TRUE(Page("big.htm").ends_with("</body>\r\n"));
  EXPECT_EQ(dir_.List("www"), (std::vector<std::string>{"big.htm", "index.htm", "other.htm", "small.htm"}));

  // Killed while writing: its files stay until they are six hours old.
  const CapturePaths killedPaths = MakeCapturePaths();
  const int killed = StartInNewNamespace(killedPaths);
  ASSERT_NO_FATAL_FAILURE(WaitUntilStopped(killed, names));
  ::kill(-killed, SIGKILL);
  (void)WaitProgram(killed, killedPaths.out, killedPaths.err);
  RunOther();
  for (const std::string& name : names) {
    EXPECT_TRUE(fs::exists(dir_ / "www/" + name)) << name;
    MakeOlder(dir_ / "www/" + name, std::chrono::hours(7));
  }
  RunOther();
  EXPECT_EQ(dir_.List("www"), (std::vector<std::string>{"big.htm", "index.htm", "other.htm", "small.htm"}));
}

// SIGTERM at random moments of many short runs, each creating a page per
// area: whenever it comes, even inside a create, no temporary file stays
// and every page is either its old or its finished self.
class RandomTermination : public Site {};

TEST_F(RandomTermination, NeverLeavesATemporaryFile) {
  constexpr int kAreas = 60;
  std::vector<std::string> lines;
  for (int i = 0; i < kAreas; ++i) {
    const std::string code = std::to_string(i).insert(0, 1, 'A');
    lines.push_back(code + " " + code + ".htm /dl/ " + code);
    Area(code, {{"ONE.TXT", "1", "one", {}}});
  }
  Configure(lines);
  const auto start = std::chrono::steady_clock::now();
  const RunResult complete = Run();
  const auto runTime = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(complete.exitStatus, 0) << complete.err;
  std::vector<std::pair<std::string, std::string>> pages;  // name, finished bytes
  for (const std::string& name : dir_.List("www")) pages.push_back({name, Page(name)});
  for (const auto& [name, bytes] : pages) WriteWholeFile(dir_ / "www/" + name, "old\r\n");

  // A few hundred runs, within a bound of time whatever the machine.
  constexpr int kRuns = 300;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(25);
  std::mt19937 random(12345);
  const auto longest = std::chrono::duration_cast<std::chrono::microseconds>(runTime).count() * 5 / 4 + 1;
  std::uniform_int_distribution<long> delay(0, longest);
  int runs = 0;
  int interrupted = 0;
  for (; runs < kRuns && std::chrono::steady_clock::now() < deadline; ++runs) {
    const CapturePaths paths = MakeCapturePaths();
    const int pid = StartProgram(program_, dir_.path(), paths.out, paths.err);
    ::usleep(static_cast<useconds_t>(delay(random)));
    ::kill(pid, SIGTERM);
    const RunResult run = WaitProgram(pid, paths.out, paths.err);
    // Before its handlers are in place the signal ends it as any process.
    ASSERT_TRUE(run.exitStatus == 0 || run.exitStatus == 255 || run.signal == SIGTERM)
        << "run " << runs << ": status " << run.exitStatus << ", signal " << run.signal << ", " << run.err;
    if (run.exitStatus == 255) ++interrupted;
    for (const std::string& name : dir_.List("www")) ASSERT_FALSE(IsTemporary(name)) << "run " << runs << ": " << name;
    for (const auto& [name, bytes] : pages) {
      const std::string now = Page(name);
      ASSERT_TRUE(now == "old\r\n" || now == bytes) << "run " << runs << ": " << name;
    }
  }
  std::printf("%d runs, %d ended by the signal's handler\n", runs, interrupted);
  EXPECT_GT(interrupted, 0);
}

}  // namespace
}  // namespace fbpage::testing
