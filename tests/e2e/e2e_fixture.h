// A directory with a copy of fbpage beside its configuration, a file base
// directory and an output directory, as a sysop sets it up.
#pragma once

#include <sched.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "filebase_writer.h"
#include "run_program.h"
#include "temp_dir.h"

namespace fbpage::testing {

// Lines joined with CR LF after each, as pages and the console end them.
inline std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A page's lines without their CR LF; a last piece without one is a line
// too, so that it shows.
inline std::vector<std::string> PageLines(const std::string& page) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < page.size();) {
    const std::size_t end = page.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(page.substr(at));
      break;
    }
    lines.push_back(page.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Copies DIRECTORY/STEM + each extension into the file base directory as CODE + extension.
inline void CopyArea(const std::filesystem::path& directory, const std::string& stem, const std::string& code,
                     const std::string& baseDir, const std::vector<std::string>& extensions) {
  for (const std::string& extension : extensions) {
    WriteWholeFile(baseDir + "/" + code + extension, ReadWholeFile(directory / (stem + extension)));
  }
}

inline bool IsPlainAscii(const std::string& line) {
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t') || byte >= 0x7F) return false;
  }
  return true;
}

// Files F0.ZIP to F<count - 1>.ZIP, file n of n bytes, described "About n"
// and `more`, with the extended lines `extended(n)` gives (none: plain).
template <typename Extended>
std::vector<TestFile> NumberedFiles(std::size_t count, const std::string& more, Extended extended) {
  std::vector<TestFile> files;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    files.push_back(TestFile{"F" + n + ".ZIP", n, "About " + n + more, extended(i)});
  }
  return files;
}

// Checks that `page` is the page of area "Area CODE" with `entries` entries,
// every page line ending as its kind must, in the order a page holds them,
// in ASCII only, and each entry with 1 to `maxLines` description lines.
// Gives the totals line.
inline std::string ExpectWellFormedAreaPage(const std::string& page, const std::string& code, std::size_t entries,
                                            std::size_t maxLines) {
  SCOPED_TRACE(code);
  EXPECT_TRUE(page.ends_with("\r\n"));
  const std::vector<std::string> lines = PageLines(page);
  if (lines.size() < 6) {
    ADD_FAILURE() << "only " << lines.size() << " lines";
    return {};
  }
  EXPECT_EQ(lines[0], "<head><title>Area " + code + "</title></head>");
  EXPECT_EQ(lines[1], "<body><h2><center>Area " + code + "</center></h2>");
  std::size_t at = 2, seen = 0;
  while (at + 4 < lines.size()) {
    if (lines[at] != "<hr>" || !lines[at + 1].starts_with("<pre><a href=\"/dl/") ||
        !lines[at + 1].ends_with("</b></pre>")) {
      ADD_FAILURE() << "line " << at << ": " << lines[at] << "\n" << lines[at + 1];
      return {};
    }
    at += 2;
    std::size_t described = 0;
    for (; at < lines.size() && lines[at] != "<hr>"; ++at, ++described) {
      EXPECT_TRUE(lines[at].ends_with("<br>")) << "line " << at << ": " << lines[at];
    }
    EXPECT_GE(described, 1u);
    EXPECT_LE(described, maxLines);
    ++seen;
  }
  EXPECT_EQ(seen, entries);
  EXPECT_EQ(lines.size(), at + 4);
  if (lines.size() != at + 4) return {};
  EXPECT_EQ(lines[at], "<hr>");
  EXPECT_TRUE(lines[at + 1].starts_with("<pre>total files: <b>" + std::to_string(entries) + "</b>"));
  EXPECT_TRUE(lines[at + 1].ends_with("</b></pre>"));
  EXPECT_EQ(lines[at + 2], "<hr>");
  EXPECT_EQ(lines[at + 3], "</body>");
  for (const std::string& line : lines) EXPECT_TRUE(IsPlainAscii(line)) << line;
  return lines[at + 1];
}

// What shows whether a page was left alone: its inode, modification time
// and mode.
struct Seen {
  ino_t inode = 0;
  timespec mtime{};
  mode_t mode = 0;
};

inline Seen Look(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return {info.st_ino, info.st_mtim, info.st_mode};
}

inline bool Untouched(const Seen& before, const Seen& after) {
  return before.inode == after.inode && before.mtime.tv_sec == after.mtime.tv_sec &&
         before.mtime.tv_nsec == after.mtime.tv_nsec && before.mode == after.mode;
}

// Runs `run` (which starts the program) on the first processor the test
// may use alone, then gives the test back its processors.
template <typename Run>
RunResult OnOneProcessor(Run run) {
  cpu_set_t all;
  CPU_ZERO(&all);
  EXPECT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  EXPECT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  RunResult result = run();
  EXPECT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
  return result;
}

// Runs the program to its end on one processor.
inline RunResult RunOnOneProcessor(const std::string& program, const std::string& directory,
                                   const std::vector<std::string>& arguments = {}) {
  return OnOneProcessor([&] { return RunProgram(program, directory, arguments); });
}

class Site : public ::testing::Test {
 protected:
  Site() : program_(InstallProgram(dir_.path())) {
    dir_.MakeDir("base");
    dir_.MakeDir("www");
  }

  // Writes fbpage.cfg with the standard header and the given area lines.
  void Configure(const std::vector<std::string>& areaLines, const std::string& indexName = "index.htm") {
    std::vector<std::string> lines = {dir_ / "base", dir_ / "www", indexName};
    lines.insert(lines.end(), areaLines.begin(), areaLines.end());
    WriteWholeFile(dir_ / "fbpage.cfg", CrLfLines(lines));
  }

  void Area(const std::string& code, const std::vector<TestFile>& files) {
    WriteFileBase(dir_ / "base", code, BuildFileBase(files));
  }

  RunResult Run() { return RunProgram(program_, dir_.path()); }

  std::string Page(const std::string& name, bool* exists = nullptr) { return ReadWholeFile(dir_ / ("www/" + name), exists); }
  std::string Base(const std::string& name) const { return dir_ / ("base/" + name); }

  TempDir dir_;
  std::string program_;
};

inline constexpr char kTitleLine[] = "synchronet filebase -> www!\r\n";

}  // namespace fbpage::testing
