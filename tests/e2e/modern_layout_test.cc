// Runs with [pages] layout = modern: HTML5 area pages with their totals near
// the top and at the end, and an index page written after the areas that
// says what each holds; the console is the classic run's. layout = classic
// changes no byte, and an unchanged modern page is left alone.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "faulty_program.h"
#include "text/text_file.h"

namespace fbpage::testing {
namespace {

const std::filesystem::path kFixtures = FBPAGE_FIXTURES_DIR;

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The byte total of a classic page's totals line.
std::string ClassicTotalBytes(const std::string& page) {
  const std::string start = "total bytes: <b>";
  const std::size_t at = page.find(start);
  EXPECT_NE(at, std::string::npos);
  if (at == std::string::npos) return {};
  const std::size_t from = at + start.size();
  return page.substr(from, page.find("</b>", from) - from);
}

class ModernSite : public Site {
 protected:
  void Settings(const std::string& text) { WriteWholeFile(dir_ / "fbpage.ini", text); }
  void Modern() { Settings("[pages]\nlayout = modern\n"); }
};

TEST_F(ModernSite, LayoutClassicChangesNoByte) {
  Area("UPLOADS", {{"README.TXT", "1234", "Read me first", {}}, {"DIZ.ZIP", "9", "x", {"\xC9\xCD\xBB", "  two"}}});
  Configure({"UPLOADS uploads.htm /dl/up Uploads & more", "NEWS news.htm /dl/news"});
  const RunResult plain = Run();
  ASSERT_EQ(plain.exitStatus, 0) << plain.err;
  const std::string index = Page("index.htm"), uploads = Page("uploads.htm");
  Settings("[pages]\nlayout = classic\nlanguage = de\nstylesheet = /bbs.css\n");
  const RunResult classic = Run();
  EXPECT_EQ(classic.exitStatus, 0) << classic.err;
  EXPECT_EQ(classic.out, plain.out);
  EXPECT_EQ(Page("index.htm"), index);
  EXPECT_EQ(Page("uploads.htm"), uploads);
}

// The BBS's own file bases of both formats, and an area not set up, first
// in the classic layout, then in the modern one.
TEST_F(ModernSite, FixtureAreasInTheModernLayout) {
  CopyArea(kFixtures / "legacy", "testarea", "LEGACY", dir_ / "base", {".ixb", ".dat", ".exb"});
  CopyArea(kFixtures / "smb-current", "testarea", "CURRENT", dir_ / "base", {".shd", ".sid", ".sdt"});
  Configure({"LEGACY legacy.htm /dl/legacy/ Legacy & <old>", "NEWS news.htm /dl/news/ News",
             "CURRENT current.htm /dl/current/"});
  const RunResult classic = Run();
  ASSERT_EQ(classic.exitStatus, 0) << classic.err;
  const std::string legacyBytes = ClassicTotalBytes(Page("legacy.htm"));
  const std::string currentBytes = ClassicTotalBytes(Page("current.htm"));

  Modern();
  const RunResult modern = Run();
  ASSERT_EQ(modern.exitStatus, 0) << modern.err;
  EXPECT_EQ(modern.out, classic.out) << "the console is the same in either layout";
  EXPECT_EQ(modern.err, "fbpage: area NEWS: no file base at " + Base("NEWS") + "\n");

  const struct {
    const char* page;
    std::string title;
    std::size_t files;
    std::string bytes;
  } areas[] = {
      {"legacy.htm", "Legacy &amp; &lt;old&gt;", 8, legacyBytes},
      {"current.htm", "CURRENT", 5, currentBytes},  // no title: the code stands in
  };
  const std::string index = Page("index.htm");
  for (const auto& area : areas) {
    SCOPED_TRACE(area.page);
    const std::string page = Page(area.page);
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"));
    EXPECT_TRUE(page.ends_with("</body>\r\n</html>\r\n"));
    EXPECT_EQ(Count(page, "<title>" + area.title + "</title>"), 1u);
    EXPECT_EQ(Count(page, "<h1>"), 1u);
    EXPECT_EQ(Count(page, "<h1>" + area.title + "</h1>"), 1u);
    EXPECT_EQ(Count(page, "<li>"), area.files);
    const std::string totals = "<p class=\"totals\">" + std::to_string(area.files) + " files, " + area.bytes + " bytes</p>";
    EXPECT_EQ(Count(page, totals), 2u) << "near the top and at the end";
    EXPECT_LT(page.find(totals), page.find("<li>"));
    EXPECT_EQ(Count(page, "<nav><a href=\"index.htm\">All file areas</a></nav>"), 2u);
    EXPECT_EQ(Count(index, "<a href=\"" + std::string(area.page) + "\">" + area.title + "</a> <span class=\"facts\">" +
                               std::to_string(area.files) + " files, " + area.bytes + " bytes"),
              1u);
  }
  bool newsWritten = true;
  Page("news.htm", &newsWritten);
  EXPECT_FALSE(newsWritten);
  EXPECT_EQ(Count(index, "<li>"), 3u);
  EXPECT_EQ(Count(index, "<li><span>News</span> <span class=\"facts\">not available</span></li>"), 1u);
  EXPECT_EQ(Count(index, "news.htm"), 0u) << "no link to a page that does not exist";
  EXPECT_LT(index.find("legacy.htm"), index.find("News"));
  EXPECT_LT(index.find("News"), index.find("current.htm"));
  // CP437 goes in as UTF-8; the extended description as lines in a block.
  EXPECT_EQ(Count(Page("legacy.htm"), "<pre>\r\nSample archive number one\r\nSecond line, CP437 shade \xE2\x96\x91"
                                      "\xE2\x96\x92\xE2\x96\x93, ANSI red gone\r\nThird and last line</pre></li>"),
            1u);
}

// A large page, whose totals near the top went out with its first chunk
// long before the end, and a small one, whose totals were still buffered.
TEST_F(ModernSite, AnUnchangedModernPageIsLeftAloneAndAChangedOneGetsItsNewTotals) {
  Modern();
  std::vector<TestFile> many = NumberedFiles(2000, "", [](std::size_t) { return std::vector<std::string>{}; });
  Area("LARGE", many);
  Area("SMALL", {{"README.TXT", "1234", "Read me first", {}}});
  Configure({"LARGE large.htm /dl/large/ Large", "SMALL small.htm /dl/small/ Small"});
  ASSERT_EQ(Run().exitStatus, 0);
  ASSERT_GT(Page("large.htm").size(), 3 * 32768u);
  std::vector<Seen> before;
  for (const char* name : {"www/index.htm", "www/large.htm", "www/small.htm"}) {
    const std::string path = dir_ / name;
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    before.push_back(Look(path));
  }
  const RunResult again = Run();
  ASSERT_EQ(again.exitStatus, 0) << again.err;
  EXPECT_TRUE(Untouched(before[0], Look(dir_ / "www/index.htm")));
  EXPECT_TRUE(Untouched(before[1], Look(dir_ / "www/large.htm")));
  EXPECT_TRUE(Untouched(before[2], Look(dir_ / "www/small.htm")));

  // One more file in each: only the totals near the top, and those at the
  // end, tell the new page from the old one in what they hold up there.
  many.push_back({"ZZ.ZIP", "5", "Last", {}});
  Area("LARGE", many);
  Area("SMALL", {{"README.TXT", "1234", "Read me first", {}}, {"ZZ.ZIP", "5", "Last", {}}});
  const RunResult changed = Run();
  ASSERT_EQ(changed.exitStatus, 0) << changed.err;
  // File n is n bytes: 0 + 1 + ... + 1999, and 5 for ZZ.ZIP.
  const std::string large = Page("large.htm");
  EXPECT_EQ(Count(large, "<p class=\"totals\">2,001 files, 1,999,005 bytes</p>"), 2u);
  EXPECT_EQ(Count(Page("small.htm"), "<p class=\"totals\">2 files, 1,239 bytes</p>"), 2u);
  EXPECT_FALSE(Untouched(before[1], Look(dir_ / "www/large.htm")));
  EXPECT_FALSE(Untouched(before[2], Look(dir_ / "www/small.htm")));
  EXPECT_EQ(Count(Page("index.htm"), "2,001 files, 1,999,005 bytes"), 1u);
  EXPECT_EQ(dir_.List("www").size(), 3u) << "no temporary file is left";
}

// The totals near the top of a large page are filled in by a write of their
// own, after the page's chunks went out and before its close: a failure
// there ends the run at the closing lines' place and keeps the old page.
TEST_F(ModernSite, AFailureFillingInTheTotalsKeepsTheOldPage) {
  Modern();
  Area("LARGE", NumberedFiles(2000, "", [](std::size_t) { return std::vector<std::string>{}; }));
  Configure({"LARGE large.htm /dl/large/ Large"});
  ASSERT_EQ(Run().exitStatus, 0);
  // Every chunk but the last is written whole on the way; the last goes at
  // the close, after the totals. So the totals' write comes after
  // size / chunk writes, when the last chunk is far from full.
  const std::size_t size = Page("large.htm").size();
  ASSERT_GT(size % kWriteChunkSize, 1024u);
  ASSERT_LT(size % kWriteChunkSize, kWriteChunkSize - 1024);
  const int chunks = static_cast<int>(size / kWriteChunkSize);
  WriteWholeFile(dir_ / "www/large.htm", "old page");
  WriteWholeFile(dir_ / "www/index.htm", "old index");
  program_ = InstallProgram(dir_.path(), FaultyProgram());

  const struct {
    int write;
    const char* location;
  } rows[] = {
      {chunks, "0B3E:0141"},      // the last chunk written on the way: a file's lines
      {chunks + 1, "0B3E:01F3"},  // the totals near the top: the closing lines' place
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.location);
    const RunResult run = RunProgram(program_, dir_.path(), {FaultArgument("write", "/large.htm", row.write, ENOSPC)});
    EXPECT_EQ(run.exitStatus, 101);
    EXPECT_TRUE(run.out.ends_with("processing area: LARGERuntime error 101 at " + std::string(row.location) + ".\r\n"))
        << run.out;
    EXPECT_EQ(Page("large.htm"), "old page");
    EXPECT_EQ(Page("index.htm"), "old index");
    EXPECT_EQ(dir_.List("www").size(), 2u) << "no temporary file is left";
  }
}

}  // namespace
}  // namespace fbpage::testing
