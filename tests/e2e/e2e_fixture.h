// A directory with a copy of fbpage beside its configuration, a file base
// directory and an output directory, as a sysop sets it up.
#pragma once

#include <gtest/gtest.h>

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
