// What is new on the BBS, end to end: the columns after a file's size, the
// order of an area's files, the newest page over several areas, the feed
// and the JSON listing, checked by Debian's own feed parser and XML and JSON
// tools, and left alone by a second run over unchanged bases.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "smb_writer.h"

namespace fbpage::testing {
namespace {

const std::filesystem::path kFixtures = FBPAGE_FIXTURES_DIR;
// Extensions of the files CopyArea takes over for one area; the two formats share none of them.
const std::vector<std::string> kLegacyFiles = {".ixb", ".dat", ".exb"};
const std::vector<std::string> kCurrentFiles = {".shd", ".sid", ".sdt"};
// Debian's own python, where python3-feedparser installs.
constexpr char kPython[] = "/usr/bin/python3";

// Holds no state of its own: what its methods share is the site directory, where Samples and
// Settings write the input of a run and Names and LinkLine read its pages.
class WhatsNew : public Site {
 protected:
  std::string BaseDir() const { return dir_ / "base"; }
  // The BBS's two sample areas: LEGACY and CURRENT.
  void Samples(const std::vector<std::string>& more = {}) {
    // Both fixtures are called testarea; the new codes let them stand as two areas in one base
    // directory.
    CopyArea(kFixtures / "legacy", "testarea", "LEGACY", BaseDir(), kLegacyFiles);
    CopyArea(kFixtures / "smb-current", "testarea", "CURRENT", BaseDir(), kCurrentFiles);
    std::vector<std::string> lines = {"LEGACY legacy.htm /dl/legacy Legacy files",
                                      "CURRENT current.htm /dl/current/ Current & new"};
    // Further areas follow the two samples, and the order of these lines decides ties between
    // areas on the newest page and in the feed.
    lines.insert(lines.end(), more.begin(), more.end());
    Configure(lines);
  }
  void Settings(const std::string& text) { WriteWholeFile(dir_ / "fbpage.ini", text); }
  // The checks here are EXPECT, since ASSERT cannot be used in a method that returns a value:
  // after a failed run the test goes on with whatever pages there are.
  RunResult RunOk() {
    RunResult run = Run();
    EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
    // Standard error holds at most the warnings of missing areas.
    for (const std::string& line : PageLines(run.err)) {
      EXPECT_TRUE(line.empty() || line.starts_with("fbpage: area ")) << run.err;
    }
    return run;
  }
  // The file names of a classic page's link lines, in page order.
  std::vector<std::string> Names(const std::string& page) {
    std::vector<std::string> names;
    for (const std::string& line : PageLines(Page(page))) {
      // The newest page puts a date between <pre> and the link, and the modern layout starts its
      // links with <li>, so this finds names on classic area pages only.
      if (!line.starts_with("<pre><a href=")) continue;
      // The name lies between the end of the opening tag and </a>: <pre><a
      // href="/dl/s/b.zip">b.zip</a> gives b.zip.
      const std::size_t start = line.find("\">") + 2;
      names.push_back(line.substr(start, line.find("</a>") - start));
    }
    return names;
  }
  // Finds the first line whose link text is exactly `name`: with the tag's end and </a> around it,
  // a longer name that contains it does not match. Without such a line the result is empty, which
  // fails the callers' ends_with checks.
  std::string LinkLine(const std::string& page, const std::string& name) {
    for (const std::string& line : PageLines(Page(page))) {
      if (line.find("\">" + name + "</a>") != std::string::npos) return line;
    }
    return {};
  }
  // Runs `script` with Debian's python on `arguments`; skips when it lacks `module`.
  RunResult Python(const std::string& module, const std::string& script, const std::vector<std::string>& arguments) {
    if (::access(kPython, X_OK) != 0 ||
        RunProgram(kPython, dir_.path(), {"-c", "import " + module}).exitStatus != 0) {
      // No process can exit with -2, so a caller can tell a missing module from a script that
      // failed. Nothing is skipped here: the caller has to test for the value and skip, with the
      // reason taken from err.
      return RunResult{-2, 0, "", std::string(kPython) + " has no " + module};
    }
    // Python hands what follows the script to it from sys.argv[1] on.
    std::vector<std::string> all = {"-c", script};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return RunProgram(kPython, dir_.path(), all);
  }
};

TEST_F(WhatsNew, ColumnsShowTheUploadDownloadsAndUploaderButNeverAnAnonymousUploaderOrAnAddress) {
  Samples();
  Settings("[pages]\ncolumns = date, downloads, uploader\n");
  RunOk();
  // `end` is the tail of the link line, so it also proves that the columns keep the order of the
  // setting and that nothing follows the last one. Where no uploader may be shown the line stops
  // after the downloads. The numbers include 65,535, the largest of 16 bits, 70,000 beyond it, and
  // a size beyond 32 bits.
  const struct {
    const char* page;
    const char* name;
    std::string end;
  } rows[] = {
      {"legacy.htm", "ARCHIVE1.ZIP",
       "<b>1,200</b>     uploaded: <b>2023-11-14</b>     downloads: <b>3</b>     uploader: <b>Sysop</b></pre>"},
      {"legacy.htm", "ANON.ZIP", "<b>99</b>     uploaded: <b>2023-11-15</b>     downloads: <b>0</b></pre>"},
      {"legacy.htm", "README.",
       "<b>123,456,789</b>     uploaded: <b>2023-11-15</b>     downloads: <b>65,535</b></pre>"},
      {"current.htm", "ARCHIVE1.ZIP",
       "     uploaded: <b>2023-11-14</b>     downloads: <b>3</b>     uploader: <b>Sysop</b></pre>"},
      {"current.htm", "NOEXT",
       "<b>5,000,000,000</b>     uploaded: <b>2023-11-15</b>     downloads: <b>70,000</b></pre>"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(LinkLine(row.page, row.name).ends_with(row.end)) << LinkLine(row.page, row.name);
  }
  // The whole page is searched, not just the link lines, so a name or address in a description
  // would be found too.
  for (const char* page : {"legacy.htm", "current.htm"}) {
    EXPECT_EQ(Page(page).find("Anonymous Andy"), std::string::npos) << page;
    EXPECT_EQ(Page(page).find("127.0.0.1"), std::string::npos) << page;
    EXPECT_EQ(Page(page).find("localhost"), std::string::npos) << page;
  }

  // This ini takes the place of the first, so the downloads and the uploader are gone and the line
  // ends with the date, given in UTC.
  Settings("[pages]\ncolumns = date\ndate_format = %d %b %Y %H:%M %Z\n");
  RunOk();
  EXPECT_TRUE(LinkLine("legacy.htm", "ARCHIVE1.ZIP").ends_with("     uploaded: <b>14 Nov 2023 22:13 UTC</b></pre>"));
}

// Times are unsigned 32 bits: past 2038 is a date, 0 is none.
TEST_F(WhatsNew, DatesPast2038AndNoDateInBothFormats) {
  // 4000000000 is above 2147483647, the largest signed 32-bit number; read as signed it would be a
  // date before 1970. The 4294967295 below is the last second that 32 bits can hold,
  // 2106-02-07T06:28:15Z.
  Area("OLD", {{"LATE.ZIP", "1", "late", {}, false, 4000000000u}, {"NONE.ZIP", "1", "none", {}, false, 0}});
  WriteSmbBase(BaseDir(), "CUR", BuildSmbBase({{.name = "late.zip", .size = 1, .uploadTime = 4294967295u},
                                               {.name = "none.zip", .size = 1}}));
  Configure({"OLD old.htm /dl/old/ Old", "CUR cur.htm /dl/cur/ Current"});
  Settings("[pages]\ncolumns = date\n[json]\nfile = files.json\n");
  RunOk();
  EXPECT_TRUE(LinkLine("old.htm", "LATE.ZIP").ends_with("<b>1</b>     uploaded: <b>2096-10-02</b></pre>"));
  // Without a date the whole column is left out, label included, and the line ends after the size.
  EXPECT_TRUE(LinkLine("old.htm", "NONE.ZIP").ends_with("<b>1</b></pre>"));
  EXPECT_TRUE(LinkLine("cur.htm", "late.zip").ends_with("<b>1</b>     uploaded: <b>2106-02-07</b></pre>"));
  EXPECT_TRUE(LinkLine("cur.htm", "none.zip").ends_with("<b>1</b></pre>"));
  const std::string json = Page("files.json");
  EXPECT_NE(json.find("\"uploaded\": \"2096-10-02T07:06:40Z\""), std::string::npos);
  EXPECT_NE(json.find("\"uploaded\": \"2106-02-07T06:28:15Z\""), std::string::npos);
  // The listing keeps the field for a file without a date and sets it to null, so a reader finds
  // the same keys in every file.
  EXPECT_NE(json.find("\"name\": \"NONE.ZIP\", \"url\": \"/dl/old/NONE.ZIP\", \"size\": 1, \"uploaded\": null"),
            std::string::npos);
}

TEST_F(WhatsNew, OrderByNameNewestOrIndexForAllAreasOrOne) {
  Samples({"SHUFFLED shuffled.htm /dl/s Shuffled"});
  // b.zip and a.zip share a time, so by newest they must stay in index order, b before a, while by
  // name a comes first. C.ZIP shows that case is ignored: compared as bytes it would come before
  // a.zip.
  Area("SHUFFLED", {{"b.zip", "1", "b", {}, false, 300}, {"C.ZIP", "1", "c", {}, false, 100},
                    {"a.zip", "1", "a", {}, false, 300}, {"UNDATED.ZIP", "1", "u", {}, false, 0}});
  const std::vector<std::string> legacyNewest = {"BIGDESC.TXT", "ZZLAST.TXT", "ANON.ZIP", "README.",
                                                 "myfile .txt", "V1.2.Z",     "LONGFILE.NAM", "ARCHIVE1.ZIP"};
  const std::vector<std::string> currentNewest = {
      "readme.1st", "NOEXT", "my file.txt",
      "A Very Long File Name For Testing Purposes - version 2.0 final release.tar.gz", "ARCHIVE1.ZIP"};
  const std::vector<std::string> currentIndex = {
      "ARCHIVE1.ZIP", "A Very Long File Name For Testing Purposes - version 2.0 final release.tar.gz",
      "my file.txt", "NOEXT", "readme.1st"};
  // Differs from the index order in the first two names alone: both begin with A, and the space in
  // "A Very" sorts before the R of ARCHIVE1.
  const std::vector<std::string> currentName = {
      "A Very Long File Name For Testing Purposes - version 2.0 final release.tar.gz", "ARCHIVE1.ZIP",
      "my file.txt", "NOEXT", "readme.1st"};
  const std::vector<std::string> shuffledIndex = {"b.zip", "C.ZIP", "a.zip", "UNDATED.ZIP"};

  RunOk();  // no settings: each format's own order
  // With no order set, the current format's area comes sorted by name and the legacy format's area
  // in index order.
  EXPECT_EQ(Names("current.htm"), currentName);
  EXPECT_EQ(Names("shuffled.htm"), shuffledIndex);

  Settings("[pages]\norder = newest\n");
  RunOk();
  EXPECT_EQ(Names("legacy.htm"), legacyNewest);
  EXPECT_EQ(Names("current.htm"), currentNewest);
  // Ties keep the default order, a file without a date comes last.
  EXPECT_EQ(Names("shuffled.htm"), (std::vector<std::string>{"b.zip", "a.zip", "C.ZIP", "UNDATED.ZIP"}));

  // An area's own order wins over the one in [pages], and its section finds CURRENT though it is
  // written in lower case. SHUFFLED has no section and follows [pages].
  Settings("[pages]\norder = name\n[area:current]\norder = index\n");
  RunOk();
  EXPECT_EQ(Names("current.htm"), currentIndex);
  EXPECT_EQ(Names("shuffled.htm"), (std::vector<std::string>{"a.zip", "b.zip", "C.ZIP", "UNDATED.ZIP"}));

  // Two areas with orders of their own and no [pages] section, so LEGACY falls back to its
  // default.
  Settings("[area:SHUFFLED]\norder = index\n[area:CURRENT]\norder = newest\n");
  RunOk();
  EXPECT_EQ(Names("shuffled.htm"), shuffledIndex);
  EXPECT_EQ(Names("current.htm"), currentNewest);
  // LEGACY's default order is not written out above, so just the number of its files is compared.
  EXPECT_EQ(Names("legacy.htm").size(), legacyNewest.size());
}

// Areas of both formats with upload times drawn at random, many of them
// equal: the newest page holds the `most` newest, newest first, ties in the
// order of the areas and of each area's page.
TEST_F(WhatsNew, TheNewestPageHoldsTheNewestUploadsOfEveryAreaComputedIndependently) {
  // A fixed seed, and plain remainders instead of the library's distributions, whose results may
  // differ between implementations: a failure comes back with the same files.
  std::mt19937 random(2025);
  struct Upload {
    std::uint32_t time;
    std::size_t order;  // areas in turn, each in its page's order
    std::string name, area;
  };
  std::vector<Upload> all;
  std::vector<std::string> lines;
  // About one file in five gets no date. The others share 40 times ten minutes apart, from
  // 1700000000 to 1700023400, so some 128 dated files must give many ties, also across areas.
  const auto time = [&] { return random() % 5 == 0 ? 0u : 1700000000u + static_cast<std::uint32_t>(random() % 40) * 600; };
  for (int a = 0; a < 3; ++a) {
    const std::string code = std::string("AREA").append(std::to_string(a));
    lines.push_back(code + " " + code + ".htm /dl/" + code + "/ Area " + code.substr(4));
    std::vector<TestFile> files;
    for (int f = 0; f < 40; ++f) {
      // Counting from 100 keeps the numbers at three digits, so index order and name order agree.
      // `order` below relies on this, because the current format's page is sorted by name.
      std::string name = std::string("F").append(std::to_string(100 + f)).append(".ZIP");
      files.push_back({name, "10", "About " + name, {}, false, time()});
      // Files without a date are not expected on the newest page and stay out of `all`. `order`
      // rises with every file added: all.size() grows, and the areas start from 0, 1000, 2000 and,
      // for CUR, 3000.
      if (files.back().uploadTime != 0) all.push_back({files.back().uploadTime, all.size() + 1000 * a, name, code});
    }
    Area(code, files);
  }
  {
    std::vector<SmbTestFile> files;
    for (int f = 0; f < 40; ++f) {
      std::string name = std::string("c").append(std::to_string(100 + f)).append(".txt");
      files.push_back({.name = name, .summary = "About " + name, .size = 10, .uploadTime = time()});
      if (files.back().uploadTime != 0) all.push_back({files.back().uploadTime, all.size() + 3000, name, "CUR"});
    }
    WriteSmbBase(BaseDir(), "CUR", BuildSmbBase(files));
    lines.push_back("CUR cur.htm /dl/cur/ Current");
  }
  Configure(lines);
  // With days = 0 no upload is too old, which these fixed times from 2023 need; `most` alone
  // limits the page.
  Settings("[new]\npage = new.htm\ndays = 0\nmost = 25\ntitle = Newest uploads\n");
  RunOk();

  // No two uploads have the same `order`, so the comparison leaves no ties and there is one right
  // result.
  std::stable_sort(all.begin(), all.end(), [](const Upload& a, const Upload& b) {
    return a.time != b.time ? a.time > b.time : a.order < b.order;
  });
  // Cuts the list to the value of `most` in the ini; the two numbers have to change together.
  all.resize(25);
  std::vector<std::string> want = {"<head><title>Newest uploads</title></head>",
                                   "<body><h2><center>Newest uploads</center></h2>"};
  for (const Upload& u : all) {
    // gmtime, because the program's dates are in UTC; local time could put an upload on another
    // day.
    const std::time_t t = u.time;
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", std::gmtime(&t));
    // Page, title and prefix repeat what the configuration lines above say: AREA2 has the page
    // AREA2.htm and the title "Area 2", CUR has names of its own.
    const std::string page = u.area == "CUR" ? "cur.htm" : u.area + ".htm";
    const std::string title = u.area == "CUR" ? "Current" : "Area " + u.area.substr(4);
    const std::string prefix = u.area == "CUR" ? "/dl/cur/" : "/dl/" + u.area + "/";
    want.push_back("<hr>");
    want.push_back("<pre>" + std::string(date) + "  <a href=\"" + page + "\">" + title + "</a>  <a href=\"" + prefix +
                   u.name + "\">" + u.name + "</a>     filesize: <b>10</b></pre>");
    want.push_back("About " + u.name + "<br>");
  }
  want.push_back("<hr>");
  want.push_back("</body>");
  // The page is compared as a whole, so a file too many, a swapped tie or a wrong line end fails
  // as well.
  EXPECT_EQ(Page("new.htm"), CrLfLines(want));
}

TEST_F(WhatsNew, OnlyUploadsOfTheLastDaysAreNew) {
  const std::uint32_t now = static_cast<std::uint32_t>(std::time(nullptr));
  // 12 and 8 days lie two days to either side of the limit of 10, so the time that passes before
  // the run cannot carry a file across it. An upload an hour ahead of the clock counts as new and
  // comes first.
  Area("AREA", {{"OLD.ZIP", "1", "old", {}, false, now - 12 * 86400},
                {"NEW.ZIP", "1", "new", {}, false, now - 8 * 86400},
                {"LATER.ZIP", "1", "from a clock ahead", {}, false, now + 3600}});
  Configure({"AREA area.htm /dl/ Area"});
  Settings("[new]\npage = new.htm\ndays = 10\n");
  RunOk();
  const std::string page = Page("new.htm");
  EXPECT_NE(page.find(">LATER.ZIP<"), std::string::npos);
  EXPECT_NE(page.find(">NEW.ZIP<"), std::string::npos);
  EXPECT_EQ(page.find(">OLD.ZIP<"), std::string::npos);
  EXPECT_LT(page.find(">LATER.ZIP<"), page.find(">NEW.ZIP<"));
}

// feedparser does not raise an error on a malformed feed but sets bozo; sys.exit with a text then
// writes it to standard error and exits with 1. Otherwise the script prints the title, the feed's
// date and one line for each entry.
constexpr char kFeedCheck[] = R"(
import sys, feedparser
feed = feedparser.parse(sys.argv[1])
if feed.bozo:
    sys.exit("bozo: %s" % feed.bozo_exception)
print(feed.feed.title)
print(feed.feed.updated)
for e in feed.entries:
    print("%s|%s|%s|%s|%s" % (e.id, e.title, e.link, e.updated, e.get("summary", "")))
)";

// The listing's own schema: every field of every area and file, of its type.
constexpr char kJsonCheck[] = R"(
import json, re, sys
with open(sys.argv[1], encoding="utf-8") as f:
    listing = json.load(f)
assert set(listing) == {"areas"}, listing.keys()
date = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")
for area in listing["areas"]:
    assert set(area) == {"code", "title", "page", "url_prefix", "files", "missing"}, area.keys()
    for key in ("code", "title", "page", "url_prefix"):
        assert isinstance(area[key], str), key
    assert isinstance(area["missing"], bool)
    assert not (area["missing"] and area["files"])
    for f in area["files"]:
        assert set(f) == {"name", "url", "size", "uploaded", "description", "extended", "downloads"}, f.keys()
        assert isinstance(f["name"], str) and isinstance(f["url"], str) and isinstance(f["description"], str)
        assert f["size"] is None or (isinstance(f["size"], int) and f["size"] >= 0)
        assert f["uploaded"] is None or date.match(f["uploaded"]), f["uploaded"]
        assert isinstance(f["extended"], list) and all(isinstance(x, str) for x in f["extended"])
        assert isinstance(f["downloads"], int) and f["downloads"] >= 0
        for text in [f["name"], f["description"]] + f["extended"]:
            assert "\x01" not in text and "\x1b" not in text, text
    print("%s %s %d" % (area["code"], area["missing"], len(area["files"])))
)";

TEST_F(WhatsNew, FeedAndListingAreSoundAndLeftAloneWhenNothingChanged) {
  // GONE is configured without a base: the run still succeeds, and the listing has to show the
  // area as missing with no files.
  Samples({"GONE gone.htm /dl/gone/ Not there"});
  // The feed has no limits of its own here: `days` and `most` of [new] hold for it, so it gets
  // four entries.
  Settings(
      "[new]\npage = new.htm\ndays = 0\nmost = 4\n"
      "[feed]\nfile = new.xml\nbase_url = https://bbs.example.org/files/\ntitle = What's new\n"
      "[json]\nfile = files.json\n");
  RunOk();

  const RunResult feed = Python("feedparser", kFeedCheck, {dir_ / "www/new.xml"});
  // Ends the whole test, so without feedparser the checks of the listing and of the second run are
  // not made either.
  if (feed.exitStatus == -2) GTEST_SKIP() << feed.err;
  ASSERT_EQ(feed.exitStatus, 0) << feed.err;
  // The feed's date is that of its newest entry: 1700019000 is 2023-11-15T03:30:00Z. ZZLAST.TXT
  // and readme.1st share 1700018000, and LEGACY comes first in the configuration. The links start
  // at the host, without the /files/ of base_url, because the areas' prefixes begin with a slash.
  EXPECT_EQ(feed.out,
            "What's new\n"
            "2023-11-15T03:30:00Z\n"
            "tag:bbs.example.org,2023-11-15:LEGACY/BIGDESC.TXT/1700019000|BIGDESC.TXT|"
            "https://bbs.example.org/dl/legacy/BIGDESC.TXT|2023-11-15T03:30:00Z|Extended description of 512+ bytes\n"
            "tag:bbs.example.org,2023-11-15:LEGACY/ZZLAST.TXT/1700018000|ZZLAST.TXT|"
            "https://bbs.example.org/dl/legacy/ZZLAST.TXT|2023-11-15T03:13:20Z|"
            "Added after the removal: reuses the freed .dat slot\n"
            "tag:bbs.example.org,2023-11-15:CURRENT/readme.1st/1700018000|readme.1st|"
            "https://bbs.example.org/dl/current/readme.1st|2023-11-15T03:13:20Z|Read this first\n"
            "tag:bbs.example.org,2023-11-15:LEGACY/ANON.ZIP/1700015000|ANON.ZIP|"
            "https://bbs.example.org/dl/legacy/ANON.ZIP|2023-11-15T02:23:20Z|"
            "Anonymous upload with an extended description\n");
  // With --noout xmllint prints nothing for a well-formed file. Unlike a missing feedparser, a
  // missing xmllint fails the test, though the checks after it still run.
  if (::access("/usr/bin/xmllint", X_OK) == 0) {
    const RunResult xml = RunProgram("/usr/bin/xmllint", dir_.path(), {"--noout", dir_ / "www/new.xml"});
    EXPECT_EQ(xml.exitStatus, 0) << xml.err;
    EXPECT_EQ(xml.err, "");
  } else {
    ADD_FAILURE() << "xmllint (libxml2-utils) is not installed";
  }

  const RunResult tool = RunProgram(kPython, dir_.path(), {"-m", "json.tool", dir_ / "www/files.json"});
  EXPECT_EQ(tool.exitStatus, 0) << tool.err;
  const RunResult schema = Python("json", kJsonCheck, {dir_ / "www/files.json"});
  EXPECT_EQ(schema.exitStatus, 0) << schema.err;
  // Code, missing and number of files for each area, in the order of the configuration.
  EXPECT_EQ(schema.out, "LEGACY False 8\nCURRENT False 5\nGONE True 0\n");
  const std::string json = Page("files.json");
  // CP437 converted: ARCHIVE1.ZIP's shades; no display code.
  EXPECT_NE(json.find("\u2591\u2592\u2593"), std::string::npos);
  // The space in the file's name is percent-encoded in the URL.
  EXPECT_NE(json.find("\"url\": \"https://bbs.example.org/dl/current/my%20file.txt\""), std::string::npos);
  EXPECT_EQ(json.find("Anonymous Andy"), std::string::npos);

  // A second run over the same bases leaves every file as it was.
  std::vector<std::string> names = {"new.htm", "new.xml", "files.json", "legacy.htm", "current.htm", "index.htm"};
  std::vector<Seen> before;
  std::vector<std::string> bytes;
  for (const std::string& name : names) {
    const std::string path = dir_ / ("www/" + name);
    // Access and modification time both go back to 2001, so a rewrite shows in mtime even within
    // the same second. This has to come before Look, which records the state to compare with.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    before.push_back(Look(path));
    bytes.push_back(Page(name));
  }
  RunOk();
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const Seen after = Look(dir_ / ("www/" + names[i]));
    // A page published anew would have another inode, even with the same bytes.
    EXPECT_EQ(after.inode, before[i].inode);
    EXPECT_EQ(after.mtime.tv_sec, before[i].mtime.tv_sec);
    EXPECT_EQ(Page(names[i]), bytes[i]);
  }
  // No temporary file is left over, and GONE has got no page.
  EXPECT_EQ(dir_.List("www").size(), names.size());
}

// The modern layout: the columns as a line of facts after the size, the
// index's newest dates, and a newest page of the layout's own form.
TEST_F(WhatsNew, TheModernLayoutShowsTheSameInItsOwnForm) {
  Samples();
  // The facts follow the order of `columns`, here with the uploader first, as "by Sysop, uploaded
  // 2023-11-14, 3 downloads" shows.
  Settings("[pages]\nlayout = modern\ncolumns = uploader, date, downloads\n[new]\npage = new.htm\ndays = 0\nmost = 2\n");
  RunOk();
  const std::string legacy = Page("legacy.htm");
  EXPECT_NE(legacy.find("<span class=\"size\">1,200 bytes</span>\r\n"
                        "<span class=\"facts\">by Sysop, uploaded 2023-11-14, 3 downloads</span>\r\n"),
            std::string::npos);
  // Without an uploader to show, the "by" part goes too and the facts begin with the date.
  EXPECT_NE(legacy.find("<span class=\"facts\">uploaded 2023-11-15, 65,535 downloads</span>"), std::string::npos);
  EXPECT_EQ(legacy.find("Anonymous Andy"), std::string::npos);
  const std::string index = Page("index.htm");
  EXPECT_NE(index.find("8 files, 123,465,247 bytes, newest 2023-11-15"), std::string::npos) << index;
  const std::string page = Page("new.htm");
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\r\n"));
  EXPECT_NE(page.find("<nav><a href=\"index.htm\">"), std::string::npos);
  const std::size_t first = page.find("<li><a href=\"/dl/legacy/BIGDESC.TXT\">BIGDESC.TXT</a>\r\n");
  const std::size_t second = page.find("<li><a href=\"/dl/legacy/ZZLAST.TXT\">ZZLAST.TXT</a>\r\n");
  EXPECT_NE(first, std::string::npos) << page;
  EXPECT_LT(first, second);
  EXPECT_NE(page.find("<span class=\"facts\">uploaded 2023-11-15 to <a href=\"legacy.htm\">Legacy files</a></span>"),
            std::string::npos);
  EXPECT_EQ(page.find("readme.1st"), std::string::npos);  // the third newest: past most
  EXPECT_TRUE(page.ends_with("</html>\r\n"));
}

TEST_F(WhatsNew, AnEmptyFeedIsDatedByNoRun) {
  Configure({"AREA area.htm /dl/ Area"});
  Area("AREA", {{"UNDATED.ZIP", "1", "no date", {}}});
  // [new] names no page but its `days` still counts for the feed: with no age limit, the missing
  // date is the one thing that keeps the file out.
  Settings("[feed]\nfile = new.xml\nbase_url = http://bbs.example.org\n[new]\ndays = 0\n");
  RunOk();
  const std::string feed = Page("new.xml");
  // With no entry to take a date from, the feed gets the start of 1970 and not the time of the
  // run, so later runs give the same bytes.
  EXPECT_NE(feed.find("<updated>1970-01-01T00:00:00Z</updated>"), std::string::npos) << feed;
  EXPECT_EQ(feed.find("<entry>"), std::string::npos);
  EXPECT_TRUE(feed.ends_with("</feed>\n"));
}

}  // namespace
}  // namespace fbpage::testing
