// Runs that fail part-way: every checked place gives its own run-time error
// line, exit status and reason on standard error, removes its temporary
// files and leaves the pages it did not finish as they were. Faults come
// from the system where it can give them on demand (missing and cut files,
// a path through a file, a read-only or full file system); the rest from
// the test build of the program, which fails the operations it is told to.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>

#include "e2e_fixture.h"
#include "faulty_program.h"
#include "platform/failure.h"
#include "smb_writer.h"
#include "test_text.h"
#include "text/text_file.h"

namespace fbpage::testing {
namespace {

// A page's buffer is written out at the first line begun with more than
// this many bytes in it.
constexpr std::size_t kLastLineStart = kWriteChunkSize - 1;
const std::string kOldIndex = "old index\r\n";
const std::string kOldArea = "old area\r\n";
// The newest page, the feed and the listing of an earlier run.
const std::vector<std::string> kWhatsNewFiles = {"new.htm", "new.xml", "files.json"};
const std::string kOldWhatsNew = "old output\n";

// A tmpfs mounted over a directory for one test, unmounted when it ends.
class Mount {
 public:
  ~Mount() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  // Empty on success, else why the mount could not be made.
  std::string Make(const std::string& path, std::size_t bytes) {
    if (::geteuid() != 0) return "mounting a tmpfs needs root";
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      return std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    }
    path_ = path;
    mounted_ = true;
    return {};
  }
  void MakeReadOnly() {
    ASSERT_EQ(::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
  }

 private:
  std::string path_;
  bool mounted_ = false;
};

// "A" and the number, built without a literal in front (GCC 12 warns
// wrongly about a literal plus a temporary string).
std::string AreaCode(std::size_t i) { return std::to_string(i).insert(0, 1, 'A'); }

const std::string kIndexHeading = CrLfLines(
    {"<head><title>File Area Listing</title></head>", "<body><h2><center>File Area Listing</center></h2><br>"});

std::string IndexLink(const std::string& page, const std::string& title) {
  return "<a href=\"" + page + "\">" + title + "</a>";
}

// Page bytes of one entry with a one-line description, as the area page holds it.
std::string EntryBytes(const TestFile& file) {
  return CrLfLines({"<hr>",
                    "<pre><a href=\"/dl/" + file.name + "\">" + file.name + "</a>     filesize: <b>" + file.size +
                        "</b></pre>",
                    file.description + "<br>"});
}

// Spreads `extra` characters over the last `count` texts, appending 'x's.
void Spread(std::vector<std::string*> texts, std::size_t extra) {
  const std::size_t each = (extra + texts.size() - 1) / texts.size();
  for (std::string* text : texts) {
    const std::size_t now = std::min(each, extra);
    text->append(now, 'x');
    extra -= now;
  }
}

struct FaultCase {
  const char* name;
  // Builds the site on top of the standard one; returns the console text
  // expected before the run-time error line.
  std::function<std::string(class FaultSite&)> setup;
  std::vector<std::string> faults;  // arguments for the test build; none: the program itself
  int status;
  const char* location;
  std::string reason;  // the end of the standard error line
};

// Test listings name the case rather than dump its bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class FaultSite : public Site, public ::testing::WithParamInterface<FaultCase> {
 public:
  using Site::Area;
  using Site::Configure;
  // One area with a plain file and a described one, and old pages of both names.
  void Standard() {
    Configure({"AREA area.htm /dl/ Area"});
    Area("AREA", {{"README.TXT", "1234", "Read me first", {}}, {"TOOLS.ZIP", "99", "", {"Line one", "Line two"}}});
    WriteOldPages();
  }
  void WriteOldPages() {
    WriteWholeFile(dir_ / "www/index.htm", kOldIndex);
    WriteWholeFile(dir_ / "www/area.htm", kOldArea);
  }
  // The same two files as a current-format area: README.TXT's header at
  // offset 32, TOOLS.ZIP's at 288 with its text at offset 0 of .sdt.
  void StandardCurrent(const std::function<void(SmbBaseBytes&)>& edit = {}) {
    Configure({"AREA area.htm /dl/ Area"});
    SmbBaseBytes bytes = BuildSmbBase({{.name = "README.TXT", .summary = "Read me first", .size = 1234},
                                       {.name = "TOOLS.ZIP", .size = 99, .text = "Line one\r\nLine two\r\n"}});
    if (edit) edit(bytes);
    WriteSmbBase(dir_ / "base", "AREA", bytes);
    WriteOldPages();
  }
  void HoldBaseLock() { lock_ = std::make_unique<SmbWriteLock>(Base("AREA.shd")); }
  std::string Www() const { return dir_ / "www"; }
  std::string BasePath(const std::string& name) const { return Base(name); }
  TempDir& Dir() { return dir_; }
  Mount& MountOverWww(std::size_t bytes) {
    if (const std::string why = mount_.Make(Www(), bytes); !why.empty()) skipReason_ = why;
    return mount_;
  }
  std::string skipReason_;

 private:
  Mount mount_;
  std::unique_ptr<SmbWriteLock> lock_;  // the BBS's, held while the run waits
};

const std::string kAreaConsole = std::string(kTitleLine) + "processing area: AREA";

std::string MissingAreaConsole(FaultSite& site, const std::string& code) {
  return "processing area: " + code + "\rarea: " + site.BasePath(code) + " doesn't exist!\r\n";
}

// Areas without file base files whose index links fill the index page's
// buffer to `used` bytes after the heading; returns their console text.
std::string FillIndexTo(FaultSite& site, std::size_t used) {
  std::size_t have = kIndexHeading.size();
  std::vector<std::string> titles;
  while (have + (IndexLink("p.htm", std::string(200, 't')) + "\r\n").size() <= used) {
    titles.push_back(std::string(200, 't'));
    have += (IndexLink("p.htm", titles.back()) + "\r\n").size();
  }
  std::vector<std::string*> last;
  for (std::size_t i = titles.size() - 8; i < titles.size(); ++i) last.push_back(&titles[i]);
  Spread(last, used - have);
  std::vector<std::string> lines;
  std::string console = kTitleLine;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    const std::string code = AreaCode(i);
    lines.push_back(code + " p.htm /dl/ " + titles[i]);
    console += MissingAreaConsole(site, code);
  }
  site.Configure(lines);
  site.WriteOldPages();
  return console;
}

// The setups many cases share: the standard site, failing in its area or
// before any area; and a configuration with no area line.
std::string StandardArea(FaultSite& site) {
  site.Standard();
  return kAreaConsole;
}

std::string StandardBeforeAreas(FaultSite& site) {
  site.Standard();
  return std::string(kTitleLine);
}

std::string StandardCurrentArea(FaultSite& site) {
  site.StandardCurrent();
  return kAreaConsole;
}

// The standard current-format area with its bytes changed first.
std::function<std::string(FaultSite&)> DamagedCurrentArea(std::function<void(SmbBaseBytes&)> edit) {
  return [edit](FaultSite& site) {
    site.StandardCurrent(edit);
    return kAreaConsole;
  };
}

// The standard current-format area without one of its files.
std::function<std::string(FaultSite&)> CurrentAreaWithout(std::string extension) {
  return [extension](FaultSite& site) {
    site.StandardCurrent();
    std::filesystem::remove(site.BasePath("AREA" + extension));
    return kAreaConsole;
  };
}

std::string NoAreas(FaultSite& site) {
  site.Configure({});
  site.WriteOldPages();
  return std::string(kTitleLine);
}

// An area of more files than a run reads at once from its index or data file.
void ManyPlainFiles(FaultSite& site) {
  site.Configure({"AREA area.htm /dl/ Area"});
  site.WriteOldPages();
  site.Area("AREA", std::vector<TestFile>(3000, TestFile{"FILE.TXT", "1", "plain", {}}));
}

// Settings that ask for the newest page, the feed and the listing, and
// their files of an earlier run.
void WithWhatsNew(FaultSite& site) {
  WriteWholeFile(site.Dir() / "fbpage.ini",
                 "[new]\npage = new.htm\ndays = 0\nmost = 10000\n"
                 "[feed]\nfile = new.xml\nbase_url = https://bbs.example.org/\n[json]\nfile = files.json\n");
  for (const std::string& name : kWhatsNewFiles) WriteWholeFile(site.Dir() / ("www/" + name), kOldWhatsNew);
}

// The settings over a configuration whose one area is missing: the three
// are written after the areas, with no page of an area published.
std::string WhatsNewAfterAreas(FaultSite& site) {
  site.Configure({"AREA area.htm /dl/ Area"});
  site.WriteOldPages();
  WithWhatsNew(site);
  return std::string(kTitleLine) + MissingAreaConsole(site, "AREA");
}

// The settings over an area of dated files whose newest page, feed and
// listing each pass a chunk; its own page is big.htm, so the old pages stand.
std::string WhatsNewOfManyFiles(FaultSite& site) {
  site.Configure({"AREA big.htm /dl/ Area"});
  site.WriteOldPages();
  std::vector<TestFile> files;
  for (int i = 0; i < 600; ++i) {
    files.push_back({std::string("F").append(std::to_string(i)).append(".ZIP"), "1", "a dated file", {}, false,
                     1700000000u + static_cast<std::uint32_t>(i)});
  }
  site.Area("AREA", files);
  WithWhatsNew(site);
  return kAreaConsole + " .. done!\r\n";
}

const FaultCase kCases[] = {
    {"ConfigurationHeaderReadFails",
     NoAreas,
     {FaultArgument("read", "fbpage.cfg", 1, EIO)}, 100, "0A12:0041", "/fbpage.cfg: Input/output error\n"},
    {"ConfigurationLineReadFails",
     [](FaultSite& site) {
       site.Configure({"; " + std::string(600, 'c')});
       site.WriteOldPages();
       return std::string(kTitleLine);
     },
     {FaultArgument("read", "fbpage.cfg", 2, EIO)}, 100, "0A12:00B7", "/fbpage.cfg: Input/output error\n"},
    {"ConfigurationEndTestFails",
     [](FaultSite& site) {
       // The last line ends exactly at the end of the first block read, so
       // the end test is what reads on.
       site.Configure({});
       const std::string header = ReadWholeFile(site.Dir() / "fbpage.cfg");
       WriteWholeFile(site.Dir() / "fbpage.cfg", header + "; " + std::string(512 - header.size() - 4, 'c') + "\r\n");
       site.WriteOldPages();
       return std::string(kTitleLine);
     },
     {FaultArgument("read", "fbpage.cfg", 2, EIO)}, 100, "0A12:00E3", "/fbpage.cfg: Input/output error\n"},
    {"OutputDirectoryThroughAFile",
     [](FaultSite& site) {
       WriteWholeFile(site.Dir() / "plain", "a file\n");
       WriteWholeFile(site.Dir() / "fbpage.cfg",
                      CrLfLines({site.Dir() / "base", site.Dir() / "plain/www", "index.htm"}));
       site.WriteOldPages();
       return std::string(kTitleLine);
     },
     {}, 3, "0A12:0112", "/plain/www/index.htm: Not a directory\n"},
    {"IndexPageOnReadOnlyFileSystem",
     [](FaultSite& site) {
       Mount& mount = site.MountOverWww(1 << 20);
       if (!site.skipReason_.empty()) return std::string();
       site.Standard();
       mount.MakeReadOnly();
       return std::string(kTitleLine);
     },
     {}, 5, "0A12:0112", "/www/index.htm: Read-only file system\n"},
    {"IndexPageCreateDenied",
     StandardBeforeAreas,
     {FaultArgument("create", "/index.htm", 1, EACCES)}, 5, "0A12:0112", "/www/index.htm: Permission denied\n"},
    {"IndexLinkWriteFails",
     [](FaultSite& site) {
       // The first link begun past the last line start writes the buffer out.
       std::vector<std::string> lines;
       const std::string title(200, 't');
       for (int i = 0; i < 150; ++i) lines.push_back(AreaCode(i) + " p.htm /dl/ " + title);
       site.Configure(lines);
       site.WriteOldPages();
       std::size_t used = kIndexHeading.size();
       std::string console = kTitleLine;
       for (int i = 0;; ++i) {
         const std::string code = AreaCode(i);
         const std::size_t link = IndexLink("p.htm", title).size() + 2;
         if (used > kLastLineStart) return console + "processing area: " + code;
         used += link;
         console += MissingAreaConsole(site, code);
       }
     },
     {FaultArgument("write", "/index.htm", 1, ENOSPC)}, 101, "0A12:01C4", "/www/index.htm: No space left on device\n"},
    {"IndexClosingWriteFails",
     [](FaultSite& site) { return FillIndexTo(site, kLastLineStart + 1); },
     {FaultArgument("write", "/index.htm", 1, ENOSPC)}, 101, "0A12:0215", "/www/index.htm: No space left on device\n"},
    {"IndexPageCloseFails",
     NoAreas,
     {FaultArgument("close", "/index.htm", 1, EIO)}, 101, "0A12:0233", "/www/index.htm: Input/output error\n"},
    {"IndexPageRenameFails",
     NoAreas,
     {FaultArgument("publish", "/index.htm", 1, EACCES)}, 5, "0A12:0248", "/www/index.htm: Permission denied\n"},
    {"DataFileMissing",
     [](FaultSite& site) {
       site.Standard();
       std::filesystem::remove(site.BasePath("AREA.dat"));
       return kAreaConsole;
     },
     {}, 2, "0B3E:0027", "/base/AREA.dat: No such file or directory\n"},
    // ENOMEM and EFBIG from a system call keep their Linux numbers, at the call's place.
    {"DataFileOpenOutOfMemory",
     StandardArea,
     {FaultArgument("open", "AREA.dat", 1, ENOMEM)}, 12, "0B3E:0027", "/base/AREA.dat: Cannot allocate memory\n"},
    {"AreaPageCloseTooLarge",
     StandardArea,
     {FaultArgument("close", "/area.htm", 1, EFBIG)}, 27, "0B3E:025E", "/www/area.htm: File too large\n"},
    {"IndexFileThereButNotOpening",
     StandardArea,
     {FaultArgument("open", "AREA.ixb", 1, EIO)}, 5, "0B3E:0012", "/base/AREA.ixb: Input/output error\n"},
    {"IndexFileSizeUnknown",
     StandardArea,
     {FaultArgument("position", "AREA.ixb", 1, EIO)}, 100, "0B3E:0052", "/base/AREA.ixb: Input/output error\n"},
    {"AreaPageDirectoryThroughAFile",
     [](FaultSite& site) {
       site.Standard();
       WriteWholeFile(site.Www() + "/plain", "a file\n");
       site.Configure({"AREA plain/area.htm /dl/ Area"});
       return kAreaConsole;
     },
     {}, 3, "0B3E:0090", "/www/plain/area.htm: Not a directory\n"},
    {"AreaPageCreateDenied",
     StandardArea,
     {FaultArgument("create", "/area.htm", 1, EACCES)}, 5, "0B3E:0090", "/www/area.htm: Permission denied\n"},
    {"IndexRecordCut",
     [](FaultSite& site) {
       site.Standard();
       WriteWholeFile(site.BasePath("AREA.ixb"), ReadWholeFile(site.BasePath("AREA.ixb")).substr(0, 22 + 21));
       return kAreaConsole;
     },
     {}, 100, "0C07:0034", "/base/AREA.ixb: the file ends inside a record\n"},
    {"IndexRecordReadFails",
     StandardArea,
     {FaultArgument("read", "AREA.ixb", 1, EIO)}, 100, "0C07:0034", "/base/AREA.ixb: Input/output error\n"},
    {"DataRecordCut",
     [](FaultSite& site) {
       site.Standard();
       WriteWholeFile(site.BasePath("AREA.dat"), ReadWholeFile(site.BasePath("AREA.dat")).substr(0, 118 + 117));
       return kAreaConsole;
     },
     {}, 100, "0C07:0081", "/base/AREA.dat: the file ends inside a record\n"},
    {"DataRecordReadFails",
     StandardArea,
     {FaultArgument("read", "AREA.dat", 2, EBADF)}, 6, "0C07:0081", "/base/AREA.dat: Bad file descriptor\n"},
    {"IndexFileCutDuringTheRun",
     [](FaultSite& site) {
       // More records than one read of the index takes: the cut shows at the
       // second. The area is read again, and the cut inside a record stays.
       ManyPlainFiles(site);
       return kAreaConsole;
     },
     {ShrinkArgument("AREA.ixb", 1, 10 * 22 + 5)}, 100, "0C07:0034", "/base/AREA.ixb: the file ends inside a record\n"},
    {"DataFileCutDuringTheRun",
     [](FaultSite& site) {
       // The records held from before the cut are read; the first one after
       // them is not there.
       ManyPlainFiles(site);
       return kAreaConsole;
     },
     {ShrinkArgument("AREA.dat", 2, 5 * 118)}, 100, "0C07:0081", "/base/AREA.dat: the file ends inside a record\n"},
    {"ExtendedFileMissing",
     [](FaultSite& site) {
       site.Standard();
       std::filesystem::remove(site.BasePath("AREA.exb"));
       return kAreaConsole;
     },
     {}, 2, "0C4A:0019", "/base/AREA.exb: No such file or directory\n"},
    {"ExtendedFileIsADirectory",
     [](FaultSite& site) {
       site.Standard();
       std::filesystem::remove(site.BasePath("AREA.exb"));
       site.Dir().MakeDir("base/AREA.exb");
       return kAreaConsole;
     },
     {}, 5, "0C4A:0019", "/base/AREA.exb: Is a directory\n"},
    {"ExtendedLineReadFails",
     StandardArea,
     {FaultArgument("read", "AREA.exb", 1, EIO)}, 100, "0C4A:0066", "/base/AREA.exb: Input/output error\n"},
    {"LaterExtendedBlockReadFails",
     [](FaultSite& site) {
       // Each described file's block is one read, the first of them a text
       // without a NUL that fills its block: the second read is the next file's.
       site.Configure({"AREA area.htm /dl/ Area"});
       site.WriteOldPages();
       site.Area("AREA", {{"TOOLS.ZIP", "99", "", {std::string(510, 'e'), "more"}},
                          {"NEXT.ZIP", "1", "", {"next"}}});
       return kAreaConsole;
     },
     {FaultArgument("read", "AREA.exb", 2, EIO)}, 100, "0C4A:0066", "/base/AREA.exb: Input/output error\n"},
    {"ExtendedFileCloseFails",
     StandardArea,
     {FaultArgument("close", "AREA.exb", 1, EIO)}, 101, "0C4A:00D2", "/base/AREA.exb: Input/output error\n"},
    {"AreaEntryWriteFails",
     [](FaultSite& site) {
       site.Standard();
       std::vector<TestFile> files(1000, TestFile{"FILE.TXT", "1", std::string(50, 'd'), {}});
       site.Area("AREA", files);
       return kAreaConsole;
     },
     {FaultArgument("write", "/area.htm", 1, ENOSPC)}, 101, "0B3E:0141", "/www/area.htm: No space left on device\n"},
    {"AreaEntryOnFullFileSystem",
     [](FaultSite& site) {
       site.MountOverWww(64 * 1024);
       if (!site.skipReason_.empty()) return std::string();
       site.Standard();
       std::vector<TestFile> files(2000, TestFile{"FILE.TXT", "1", std::string(50, 'd'), {}});
       site.Area("AREA", files);
       return kAreaConsole;
     },
     {}, 101, "0B3E:0141", "/www/area.htm: No space left on device\n"},
    {"AreaClosingWriteFails",
     [](FaultSite& site) {
       // Entries fill the buffer to one byte past the last line start, so
       // the first closing line writes it out.
       const std::size_t heading =
           CrLfLines({"<head><title>Area</title></head>", "<body><h2><center>Area</center></h2>"}).size();
       std::vector<TestFile> files;
       std::size_t used = heading;
       const TestFile plain{"F0000000.TXT", "1", std::string(20, 'd'), {}};
       while (used + EntryBytes(plain).size() <= kLastLineStart + 1) {
         files.push_back(plain);
         used += EntryBytes(plain).size();
       }
       std::vector<std::string*> last;
       for (std::size_t i = files.size() - 3; i < files.size(); ++i) last.push_back(&files[i].description);
       Spread(last, kLastLineStart + 1 - used);
       site.Configure({"AREA area.htm /dl/ Area"});
       site.WriteOldPages();
       site.Area("AREA", files);
       return kAreaConsole;
     },
     {FaultArgument("write", "/area.htm", 1, ENOSPC)}, 101, "0B3E:01F3", "/www/area.htm: No space left on device\n"},
    {"DataFileCloseFails",
     StandardArea,
     {FaultArgument("close", "AREA.dat", 1, EIO)}, 101, "0B3E:0238", "/base/AREA.dat: Input/output error\n"},
    {"IndexFileCloseFails",
     StandardArea,
     {FaultArgument("close", "AREA.ixb", 1, EIO)}, 101, "0B3E:024B", "/base/AREA.ixb: Input/output error\n"},
    {"AreaPageCloseFails",
     StandardArea,
     {FaultArgument("close", "/area.htm", 1, EIO)}, 101, "0B3E:025E", "/www/area.htm: Input/output error\n"},
    {"AreaPageOnFullFileSystem",
     [](FaultSite& site) {
       // The page is written out only when it is closed.
       site.MountOverWww(16 * 1024);
       if (!site.skipReason_.empty()) return std::string();
       site.Standard();
       std::vector<TestFile> files(150, TestFile{"FILE.TXT", "1", std::string(50, 'd'), {}});
       site.Area("AREA", files);
       return kAreaConsole;
     },
     {}, 101, "0B3E:025E", "/www/area.htm: No space left on device\n"},
    {"InputStampAtTheEndFails",
     StandardArea,
     {FaultArgument("position", "AREA.ixb", 2, EIO)}, 100, "0B3E:02A4", "/base/AREA.ixb: Input/output error\n"},
    {"AreaPageRenameFails",
     StandardArea,
     {FaultArgument("publish", "/area.htm", 1, EACCES)}, 5, "0B3E:0277", "/www/area.htm: Permission denied\n"},
    {"CurrentHeadersOpenDenied",
     StandardCurrentArea,
     {FaultArgument("open", "AREA.shd", 1, EACCES)}, 5, "0D15:0023", "/base/AREA.shd: Permission denied\n"},
    {"CurrentIndexMissing",
     CurrentAreaWithout(".sid"), {}, 2, "0D15:0048", "/base/AREA.sid: No such file or directory\n"},
    {"CurrentHeadersSizeUnknown",
     StandardCurrentArea,
     {FaultArgument("position", "AREA.shd", 1, EIO)}, 100, "0D15:0061", "/base/AREA.shd: Input/output error\n"},
    {"CurrentIndexSizeUnknown",
     StandardCurrentArea,
     {FaultArgument("position", "AREA.sid", 1, EIO)}, 100, "0D15:0077", "/base/AREA.sid: Input/output error\n"},
    {"CurrentBaseLockedByTheBbs",
     [](FaultSite& site) {
       site.StandardCurrent();
       site.HoldBaseLock();
       return kAreaConsole;
     },
     {"--lock-retry-ms=200"}, 5, "0D15:0094", "/base/AREA.shd: file base is busy\n"},
    {"CurrentBaseHeaderShort",
     DamagedCurrentArea([](SmbBaseBytes& b) { b.shd.resize(31); }), {}, 100, "0D15:00B2",
     "/base/AREA.shd: the base header is cut short\n"},
    {"CurrentBaseHeaderWithAnotherId",
     DamagedCurrentArea([](SmbBaseBytes& b) { b.shd[2] = 'X'; }), {}, 100, "0D15:00B2",
     "/base/AREA.shd: no base id\n"},
    {"CurrentBaseTooOld",
     DamagedCurrentArea([](SmbBaseBytes& b) { Put16(b.shd, 4, 0x010F); }), {}, 100, "0D15:00B2",
     "/base/AREA.shd: the base's version is too old\n"},
    {"CurrentBaseIsAMessageBase",
     DamagedCurrentArea([](SmbBaseBytes& b) { Put16(b.shd, 30, 0x0002); }), {}, 100, "0D15:00B2",
     "/base/AREA.shd: not a file base\n"},
    {"CurrentBaseHeaderReadFails",
     StandardCurrentArea,
     {FaultArgument("read", "AREA.shd", 1, EIO)}, 100, "0D15:00B2", "/base/AREA.shd: Input/output error\n"},
    {"CurrentIndexReadFails",
     StandardCurrentArea,
     {FaultArgument("read", "AREA.sid", 1, EIO)}, 100, "0D15:0105", "/base/AREA.sid: Input/output error\n"},
    {"CurrentHeaderOffsetPastTheEnd",
     DamagedCurrentArea([](SmbBaseBytes& b) { Put32(b.sid, 128 + 8, 5000); }), {}, 100, "0D5C:0031",
     "/base/AREA.shd: a file header past the end of the file at offset 5000\n"},
    {"CurrentHeaderWithABadId",
     DamagedCurrentArea([](SmbBaseBytes& b) { b.shd[288] = 'M'; }), {}, 100, "0D5C:0058",
     "/base/AREA.shd: no file header at offset 288\n"},
    {"CurrentHeaderReadFails",
     StandardCurrentArea,
     {FaultArgument("read", "AREA.shd", 2, EIO)}, 100, "0D5C:0058", "/base/AREA.shd: Input/output error\n"},
    {"CurrentHeaderFieldPastItsLength",
     // TOOLS.ZIP: the fixed part, its data field, and 3 of the 13 bytes of its name field.
     DamagedCurrentArea([](SmbBaseBytes& b) { Put16(b.shd, 288 + 8, 70 + 10 + 3); }), {}, 100, "0D5C:00A6",
     "/base/AREA.shd: a header field runs past the header's length at offset 288\n"},
    {"CurrentHeaderFieldsReadFail",
     StandardCurrentArea,
     {FaultArgument("read", "AREA.shd", 3, EIO)}, 100, "0D5C:00A6", "/base/AREA.shd: Input/output error\n"},
    {"CurrentDataMissing",
     CurrentAreaWithout(".sdt"), {}, 2, "0D5C:00F4", "/base/AREA.sdt: No such file or directory\n"},
    {"CurrentDataSizeUnknown",
     StandardCurrentArea,
     {FaultArgument("position", "AREA.sdt", 1, EIO)}, 100, "0D5C:010B", "/base/AREA.sdt: Input/output error\n"},
    {"CurrentDataFieldPastTheEnd",
     DamagedCurrentArea([](SmbBaseBytes& b) { b.sdt.resize(6); }), {}, 100, "0D5C:0139",
     "/base/AREA.sdt: a data field runs past the end of the file at offset 0\n"},
    {"CurrentDataFieldReadFails",
     StandardCurrentArea,
     {FaultArgument("read", "AREA.sdt", 1, EIO)}, 100, "0D5C:0139", "/base/AREA.sdt: Input/output error\n"},
    {"CurrentBaseHeaderReadAgainFails",
     StandardCurrentArea,
     {FaultArgument("read", "AREA.shd", 6, EIO)}, 100, "0D15:0211", "/base/AREA.shd: Input/output error\n"},
    {"CurrentDataCloseFails",
     StandardCurrentArea,
     {FaultArgument("close", "AREA.sdt", 1, EIO)}, 101, "0D15:01C8", "/base/AREA.sdt: Input/output error\n"},
    {"CurrentIndexCloseFails",
     StandardCurrentArea,
     {FaultArgument("close", "AREA.sid", 1, EIO)}, 101, "0D15:01DB", "/base/AREA.sid: Input/output error\n"},
    {"CurrentHeadersCloseFails",
     StandardCurrentArea,
     {FaultArgument("close", "AREA.shd", 1, EIO)}, 101, "0D15:01EE", "/base/AREA.shd: Input/output error\n"},
    {"ListingCreateFails",
     [](FaultSite& site) {
       WhatsNewAfterAreas(site);
       return std::string(kTitleLine);
     },
     {FaultArgument("create", "/files.json", 1, EACCES)}, 5, "0E63:0012", "/www/files.json: Permission denied\n"},
    {"ListingWriteFails",
     [](FaultSite& site) {
       WhatsNewOfManyFiles(site);
       return kAreaConsole;
     },
     {FaultArgument("write", "/files.json", 1, ENOSPC)}, 101, "0E63:0047", "/www/files.json: No space left on device\n"},
    {"ListingCloseFails",
     WhatsNewAfterAreas,
     {FaultArgument("close", "/files.json", 1, EIO)}, 101, "0E63:0089", "/www/files.json: Input/output error\n"},
    {"ListingPublishFails",
     WhatsNewAfterAreas,
     {FaultArgument("publish", "/files.json", 1, EACCES)}, 5, "0E63:00A4", "/www/files.json: Permission denied\n"},
    {"NewPageCreateFails",
     WhatsNewAfterAreas,
     {FaultArgument("create", "/new.htm", 1, EACCES)}, 5, "0E20:0012", "/www/new.htm: Permission denied\n"},
    {"NewPageWriteFails",
     WhatsNewOfManyFiles,
     {FaultArgument("write", "/new.htm", 1, ENOSPC)}, 101, "0E20:0047", "/www/new.htm: No space left on device\n"},
    {"NewPageCloseFails",
     WhatsNewAfterAreas,
     {FaultArgument("close", "/new.htm", 1, EIO)}, 101, "0E20:0089", "/www/new.htm: Input/output error\n"},
    {"NewPagePublishFails",
     WhatsNewAfterAreas,
     {FaultArgument("publish", "/new.htm", 1, EACCES)}, 5, "0E20:00A4", "/www/new.htm: Permission denied\n"},
    {"FeedCreateFails",
     WhatsNewAfterAreas,
     {FaultArgument("create", "/new.xml", 1, EACCES)}, 5, "0E41:0012", "/www/new.xml: Permission denied\n"},
    {"FeedWriteFails",
     WhatsNewOfManyFiles,
     {FaultArgument("write", "/new.xml", 1, ENOSPC)}, 101, "0E41:0047", "/www/new.xml: No space left on device\n"},
    {"FeedCloseFails",
     WhatsNewAfterAreas,
     {FaultArgument("close", "/new.xml", 1, EIO)}, 101, "0E41:0089", "/www/new.xml: Input/output error\n"},
    {"FeedPublishFails",
     WhatsNewAfterAreas,
     {FaultArgument("publish", "/new.xml", 1, EACCES)}, 5, "0E41:00A4", "/www/new.xml: Permission denied\n"},
};

bool IsTemporary(const std::string& name) { return name.rfind(".fbpage-", 0) == 0; }

TEST_P(FaultSite, EndsTheRunAndLeavesUnfinishedPagesAsTheyWere) {
  const FaultCase& c = GetParam();
  const std::string console = c.setup(*this);
  if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
  if (!c.faults.empty()) program_ = InstallProgram(dir_.path(), FaultyProgram());
  const RunResult run = RunProgram(program_, dir_.path(), c.faults);

  EXPECT_EQ(run.exitStatus, c.status) << run.err;
  const std::string errorLine = "Runtime error " + std::string(c.status < 10 ? "00" : c.status < 100 ? "0" : "") +
                                std::to_string(c.status) + " at " + c.location + ".\r\n";
  EXPECT_EQ(run.out, console + errorLine);
  // Missing areas before the failure have their warning lines; the
  // failure's reason is the one line after them.
  const std::size_t lastLine = run.err.rfind('\n', run.err.size() - 2) + 1;
  const std::string reasonLine = run.err.substr(lastLine);
  EXPECT_TRUE(reasonLine.starts_with("fbpage: cannot ")) << run.err;
  EXPECT_TRUE(reasonLine.ends_with(c.reason)) << run.err;
  for (std::size_t at = 0; at < lastLine; at = run.err.find('\n', at) + 1) {
    EXPECT_TRUE(run.err.compare(at, 14, "fbpage: area A") == 0) << run.err.substr(at);
  }

  // No page of the run was finished, so both old pages stand as they were.
  EXPECT_EQ(Page("index.htm"), kOldIndex);
  EXPECT_EQ(Page("area.htm"), kOldArea);
  // Of the newest page, the feed and the listing, published in this order
  // at the end, those published before the failure are whole; the rest old.
  bool published = true;
  for (const std::string& name : kWhatsNewFiles) {
    bool exists = false;
    const std::string now = Page(name, &exists);
    if (!exists) continue;
    const bool whole = now.ends_with("</body>\r\n") || now.ends_with("</feed>\n") || now.ends_with("}\n");
    EXPECT_TRUE(now == kOldWhatsNew || (published && whole)) << name << ": " << now;
    published = published && now != kOldWhatsNew;
  }
  for (const std::string& directory : {std::string("www"), std::string()}) {
    if (!std::filesystem::is_directory(dir_ / directory)) continue;
    for (const std::string& name : dir_.List(directory)) EXPECT_FALSE(IsTemporary(name)) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Places, FaultSite, ::testing::ValuesIn(kCases), testing::RowName());

// A new checked place needs a fault case here. The two heading writes only
// fill an empty buffer, so no fault can show there; memory that runs out is
// no file operation, and its two places are tested under memory and stack
// limits (host_limits_test.cc).
TEST(FaultPlaces, EveryPlaceThatCanFailHasACase) {
  std::set<std::string> tested;
  for (const FaultCase& c : kCases) tested.insert(c.location);
  using platform::Place;
  for (int i = 1; i < static_cast<int>(Place::kCount); ++i) {
    const Place place = static_cast<Place>(i);
    if (place == Place::kWriteIndexHeading || place == Place::kWriteAreaHeading) continue;
    if (place == Place::kAllocateMemory || place == Place::kGrowStack) continue;
    char location[16];
    std::snprintf(location, sizeof location, "%04X:%04X", platform::InfoFor(place).segment,
                  platform::InfoFor(place).offset);
    EXPECT_TRUE(tested.count(location)) << "place " << i << " at " << location << " has no fault case";
  }
}

}  // namespace
}  // namespace fbpage::testing
