// Runs with fbpage.ini beside the configuration: a wrong one ends the run
// with 78 before anything is written; one that sets nothing changes nothing.
#include <gtest/gtest.h>

#include <string>

#include "e2e_fixture.h"

namespace fbpage::testing {
namespace {

// Runs the program over a site of two configured areas and compares its exit status, console text
// and www directory with fixed or earlier results. Only UPLOADS is given a file base, so GAMES
// stands in the configuration alone. Settings replaces the ini as a whole and has to be called
// before the run that is to see it.
class SettingsSite : public Site {
 protected:
  SettingsSite() {
    Area("UPLOADS", {{"README.TXT", "1234", "Read me first", {}}});
    Configure({"UPLOADS uploads.htm /dl/up Uploads", "GAMES games.htm /dl/games Games"});
  }
  void Settings(const std::string& text) { WriteWholeFile(dir_ / "fbpage.ini", text); }
};

TEST_F(SettingsSite, WrongSettingsEndTheRunWith78BeforeAnythingIsWritten) {
  const std::string ini = dir_ / "fbpage.ini";
  const struct {
    const char* name;
    std::string text;
    std::string err;
  } rows[] = {
      {"unknown section", "[pages]\norder = name\n[page]\n", "fbpage: " + ini + ":3: unknown section [page]\n"},
      {"bad number", "[new]\npage = new.htm\nmost = many\n",
       "fbpage: " + ini + ":3: \"many\" is no whole number from 1 to 10000\n"},
      {"the page of an area", "; out\n[json]\nfile = games.htm\n",
       "fbpage: " + ini + ":3: games.htm is the page of area GAMES\n"},
      {"the index page", "[new]\npage = index.htm\n", "fbpage: " + ini + ":2: index.htm is the index page\n"},
      {"an area not configured", "[area:NEWS]\norder = newest\n",
       "fbpage: " + ini + ":1: no area NEWS in the configuration\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Settings(row.text);
    const RunResult run = Run();
    EXPECT_EQ(run.exitStatus, 78);
    EXPECT_EQ(run.out, kTitleLine);
    EXPECT_EQ(run.err, row.err);
    EXPECT_TRUE(dir_.List("www").empty());
  }
}

TEST_F(SettingsSite, SettingsThatCannotBeReadEndTheRunWith78) {
  dir_.MakeDir("fbpage.ini");
  const RunResult run = Run();
  EXPECT_EQ(run.exitStatus, 78);
  EXPECT_EQ(run.err, "fbpage: " + dir_ / "fbpage.ini" + ": not a regular file\n");
  EXPECT_TRUE(dir_.List("www").empty());
}

TEST_F(SettingsSite, SettingsThatSetNothingChangeNoByte) {
  const RunResult plain = Run();
  ASSERT_EQ(plain.exitStatus, 0) << plain.err;
  const std::string index = Page("index.htm"), uploads = Page("uploads.htm");
  dir_.MakeDir("www2");
  Configure({"UPLOADS uploads.htm /dl/up Uploads", "GAMES games.htm /dl/games Games"});
  // Sections without a single key, with CR LF line ends, and an area code in lower case that has
  // to match UPLOADS.
  Settings("; fbpage.ini\r\n[pages]\r\n[new]\r\n[area:uploads]\r\n");
  const RunResult set = Run();
  EXPECT_EQ(set.exitStatus, 0) << set.err;
  EXPECT_EQ(set.out, plain.out);
  EXPECT_EQ(set.err, plain.err);
  EXPECT_EQ(Page("index.htm"), index);
  EXPECT_EQ(Page("uploads.htm"), uploads);
  // The index and the uploads page; GAMES has no base and so gets no page.
  EXPECT_EQ(dir_.List("www").size(), 2u);
}

}  // namespace
}  // namespace fbpage::testing
