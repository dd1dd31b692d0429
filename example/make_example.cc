// Writes the bundled example: a configuration and the file base of its
// areas. UPLOADS has files with short and extended descriptions, EMPTY has
// no files yet, and NEWS has no file base at all.
#include <cstdio>
#include <filesystem>
#include <string>

#include "filebase_writer.h"

namespace {

using fbpage::testing::BuildFileBase;
using fbpage::testing::FileBaseBytes;
using fbpage::testing::TestFile;
using fbpage::testing::WriteFileBase;
using fbpage::testing::WriteWholeFile;

constexpr char kConfig[] =
    "filebase\r\n"
    "www\r\n"
    "index.htm\r\n"
    "; code     page         url prefix    title\r\n"
    "UPLOADS    uploads.htm  /dl/uploads   Uploads from callers\r\n"
    "EMPTY      empty.htm    /dl/empty     New area, no files yet\r\n"
    "NEWS       news.htm     /dl/news      News (file base not set up)\r\n";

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
  WriteFileBase(root + "/filebase", "UPLOADS",
                BuildFileBase({
                    TestFile{"README.TXT", "1234", "Read me first", {}},
                    TestFile{"TOOLS.ZIP", "1048576", "Sysop tools", {"Line one", "Line two"}},
                    TestFile{"DOOM.ZIP", "2392064", "Doom <shareware> & more", {}},
                    TestFile{"TOP#10.ZIP", "8191", "The \"top ten\" list", {}},
                }));
  WriteFileBase(root + "/filebase", "EMPTY", FileBaseBytes{});
  return 0;
}
