/*
 * Creates a uniquely named directory on construction and deletes the whole tree on destruction,
 * with MakeDir and List working beneath the stored path. Failure to create it aborts, while errors
 * during cleanup are ignored.
 */
#include "temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace fbpage::testing {

TempDir::TempDir() {
  // mkdtemp writes the chosen name over the six X's, so it needs a writable string, not a
  // temporary.
  std::string pattern = (std::filesystem::temp_directory_path() / "fbpage-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests may leave read-only directories behind; make them writable first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored)) {
      // Must come before the increment, which opens this directory to descend into it.
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::MakeDir(const std::string& name) const {
  const std::string path = *this / name;
  std::filesystem::create_directories(path);
  return path;
}

std::vector<std::string> TempDir::List(const std::string& subdirectory) const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(subdirectory.empty() ? path_ : *this / subdirectory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace fbpage::testing
