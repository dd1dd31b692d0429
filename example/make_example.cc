// Writes the bundled example: a configuration and the file base of its
// areas. UPLOADS has files with short and extended descriptions, one of
// them FILE_ID.DIZ art in CP437 box and shade characters, EMPTY has no
// files yet, both in the legacy format; CURRENT is in the current format,
// with a name with spaces, a name of 170 characters, a size past 4 GiB and a
// deleted file; NEWS has no file base at all. Its fbpage.ini publishes a
// newest page, an Atom feed and a JSON listing of them.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "filebase_writer.h"
#include "smb_writer.h"

namespace {

using fbpage::testing::BuildFileBase;
using fbpage::testing::BuildSmbBase;
using fbpage::testing::FileBaseBytes;
using fbpage::testing::TestFile;
using fbpage::testing::WriteFileBase;
using fbpage::testing::WriteSmbBase;
using fbpage::testing::WriteWholeFile;

constexpr char kConfig[] =
    "filebase\r\n"
    "www\r\n"
    "index.htm\r\n"
    "; code     page         url prefix    title\r\n"
    "UPLOADS    uploads.htm  /dl/uploads   Uploads from callers\r\n"
    "EMPTY      empty.htm    /dl/empty     New area, no files yet\r\n"
    "CURRENT    current.htm  /dl/current   Uploads since the upgrade\r\n"
    "NEWS       news.htm     /dl/news      News (file base not set up)\r\n";

constexpr char kSettings[] =
    "; What is new on the example BBS: see doc/fbpage.ini.example.\n"
    "[new]\n"
    "page = new.htm\n"
    "; The example's uploads are of November 2023: no age limit.\n"
    "days = 0\n"
    "most = 20\n"
    "title = New files on the example BBS\n"
    "[feed]\n"
    "file = new.xml\n"
    "base_url = https://bbs.example.org/\n"
    "title = New files on the example BBS\n"
    "[json]\n"
    "file = files.json\n";

// A FILE_ID.DIZ of the usual 45 columns: a double-lined box around the
// text, shades in its title.
std::vector<std::string> DizArt() {
  const std::string top = "\xC9" + std::string(43, '\xCD') + "\xBB";
  const std::string bottom = "\xC8" + std::string(43, '\xCD') + "\xBC";
  std::vector<std::string> lines{top};
  for (const std::string text : {"  \xB0\xB1\xB2\xDB THE SYSOP'S TOOLBOX v2.1 \xDB\xB2\xB1\xB0", "",
                                 "  Door games, utilities and a menu", "  editor for Synchronet.   Disk 1 of 3"}) {
    lines.push_back("\xBA" + text + std::string(43 - text.size(), ' ') + "\xBA");
  }
  lines.push_back(bottom);
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_example DIR\n");
    return 2;
  }
  const std::string root = argv[1];
  std::filesystem::create_directories(root + "/filebase");
  std::filesystem::create_directories(root + "/www");
  WriteWholeFile(root + "/fbpage.cfg", kConfig);
  WriteWholeFile(root + "/fbpage.ini", kSettings);
  WriteFileBase(root + "/filebase", "UPLOADS",
                BuildFileBase({
                    TestFile{"README.TXT", "1234", "Read me first", {}, false, 1699990000, "Sysop", 12},
                    TestFile{"TOOLS.ZIP", "1048576", "Sysop tools", {"Line one", "Line two"}, false, 1700000000,
                             "Sysop", 3},
                    TestFile{"DOOM.ZIP", "2392064", "Doom <shareware> & more", {}, false, 1700100000, "Joe User", 41},
                    TestFile{"TOP#10.ZIP", "8191", "The \"top ten\" list", {}, false, 1700200000, "Anonymous Andy",
                             0, true},
                    TestFile{"TOOLBOX.ZIP", "734003", "The sysop's toolbox", DizArt(), false, 1700300000, "Sysop", 7},
                }));
  WriteFileBase(root + "/filebase", "EMPTY", FileBaseBytes{});
  WriteSmbBase(root + "/filebase", "CURRENT",
               BuildSmbBase({
                   {.name = "Release notes 2024.txt",
                    .summary = "What changed this year",
                    .size = 4096,
                    .uploadTime = 1700400000,
                    .downloads = 2},
                   {.name = "old-upload.zip", .summary = "Removed by the sysop", .size = 1, .deleted = true},
                   {.name = "Collected_BBS_door_game_source_code_and_documentation_from_the_nineties_"
                            "with_every_patch_and_translation_that_callers_uploaded_over_the_years_"
                            "complete_edition_1999-v2.zip",
                    .summary = "A name of 170 characters",
                    .size = 73400320,
                    .uploadTime = 1700050000},
                   {.name = "big-archive.iso",
                    .summary = "A DVD image",
                    .size = 5000000000,
                    .text = "Disc one of two\r\nBurn at 4x or slower\r\n",
                    .uploadTime = 1700300000},
               }));
  return 0;
}
