#include "app/settings_file.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "config/run_settings.h"
#include "platform/file.h"
#include "platform/process.h"
#include "text/text_file.h"

namespace fbpage {
namespace {

using platform::Check;
using platform::Failure;
using platform::Place;

// fbpage.ini is a few dozen lines; a larger file is no settings file.
constexpr std::size_t kMostSettingsBytes = 64 * 1024;

bool Bad(std::string_view path, const SettingsError& error) {
  platform::WriteErrorLine(platform::Severity::kError, SettingsErrorLine(path, error));
  return true;
}

// The whole of fbpage.ini into `text`; false with `error` set when it is
// there but cannot be read, `present` false when it is not there.
bool ReadSettingsText(const std::string& path, std::string& text, bool& present, SettingsError& error) {
  platform::File file;
  const platform::IoStatus opened = platform::OpenForReading(path, file);
  // Only a file that is not there at all means no settings: a directory,
  // a device or an unreadable file in its place is a settings file gone wrong.
  present = !(opened.osErrno == ENOENT || opened.osErrno == ENOTDIR);
  if (!present) return true;
  if (!opened.ok()) {
    const bool notRegular = opened.osErrno == platform::kNotRegularFile || opened.osErrno == EISDIR;
    error = {0, notRegular ? "not a regular file" : std::strerror(opened.osErrno)};
    return false;
  }
  text.resize(kMostSettingsBytes + 1);
  std::size_t used = 0;
  for (;;) {
    std::size_t got = 0;
    const platform::IoStatus read = platform::ReadSome(file, text.data() + used, text.size() - used, got);
    if (!read.ok()) {
      platform::CloseQuietly(file);
      error = {0, std::strerror(read.osErrno != 0 ? read.osErrno : EIO)};
      return false;
    }
    used += got;
    if (got == 0 || used == text.size()) break;
  }
  platform::CloseQuietly(file);
  if (used > kMostSettingsBytes) {
    error = {0, "larger than " + std::to_string(kMostSettingsBytes / 1024) + " KiB"};
    return false;
  }
  text.resize(used);
  return true;
}

// The configuration's index page and each area line's code and page, read
// as a run reads them.
Failure ReadAreas(std::string_view configPath, std::string& indexPage, std::vector<std::string>& codes,
                  std::vector<std::string>& pages) {
  TextReader config;
  FBPAGE_RETURN_IF_FAILED(Check(Place::kReadConfigHeader, OpenTextForReading(configPath, config), configPath));
  RunSettings header;
  Failure failure = Check(Place::kReadConfigHeader, ReadRunSettings(config, header), configPath);
  for (bool atEnd = false; !failure.failed() && !atEnd;) {
    ShortText line;
    failure = Check(Place::kReadConfigLine, ReadTextLine(config, line), configPath);
    if (failure.failed()) break;
    if (const std::optional<AreaEntry> area = ParseAreaLine(line)) {
      codes.emplace_back(area->areaCode.view());
      pages.emplace_back(area->pageName.view());
    }
    failure = Check(Place::kPeekConfigEnd, AtTextEnd(config, atEnd), configPath);
  }
  platform::CloseQuietly(config.file);
  indexPage = header.indexPageName.view();
  return failure;
}

}  // namespace

std::string SettingsPath(std::string_view configPath) {
  const std::size_t slash = configPath.rfind(kDirectorySeparator);
  const std::string_view directory = slash == std::string_view::npos ? "" : configPath.substr(0, slash + 1);
  return std::string(directory) + kSettingsFileName;
}

Failure LoadSettings(std::string_view configPath, Settings& settings, bool& bad) {
  bad = false;
  const std::string path = SettingsPath(configPath);
  std::string text;
  bool present = false;
  SettingsError error;
  if (!ReadSettingsText(path, text, present, error)) {
    bad = Bad(path, error);
    return {};
  }
  if (!present) return {};
  if (error = ParseSettings(text, settings); error.failed()) {
    bad = Bad(path, error);
    return {};
  }
  std::string indexPage;
  std::vector<std::string> codes;
  std::vector<std::string> pages;
  FBPAGE_RETURN_IF_FAILED(ReadAreas(configPath, indexPage, codes, pages));
  if (error = CheckAgainstAreas(settings, codes, pages, indexPage); error.failed()) bad = Bad(path, error);
  return {};
}

}  // namespace fbpage
