// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes away.
#pragma once

#include <string>
#include <vector>

namespace fbpage::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // Makes a subdirectory and returns its path.
  std::string MakeDir(const std::string& name) const;
  // The names in the directory (or one of its subdirectories), sorted.
  std::vector<std::string> List(const std::string& subdirectory = "") const;

 private:
  std::string path_;
};

}  // namespace fbpage::testing
