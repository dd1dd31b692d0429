// fbpage.ini, the optional settings beside the configuration, in the BBS's
// own INI form: "[section]" lines, "key = value" lines, ";" comment lines and
// empty lines. Every setting is opt-in: without the file, or without a
// setting, the run is the same as without settings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fbpage {

inline constexpr char kSettingsFileName[] = "fbpage.ini";

// Extra fields on each file's link line, after the size, in the order given.
enum class Column : std::uint8_t { kDate, kDownloads, kUploader };

// The order of an area's files on its page. kDefault: the base's own (a
// legacy area in index order, a current-format area by index name).
enum class Order : std::uint8_t { kDefault, kName, kNewest, kIndex };

// How the pages look. kClassic: the pages as they always were; kModern:
// HTML5 pages that read on any screen (pages/modern_page.h).
enum class Layout : std::uint8_t { kClassic, kModern };

// A file the settings ask to be written into the output directory, and the
// line that names it (0: not asked for).
struct OutputName {
  std::string name;
  int line = 0;
  bool asked() const { return line != 0; }
};

// The settings of one [area:CODE] section.
struct AreaSettings {
  std::string code;  // as written after "area:"
  int line = 0;      // of its first section line
  Order order = Order::kDefault;
};

struct Settings {
  bool present = false;  // fbpage.ini was there
  // [pages]
  Layout layout = Layout::kClassic;
  std::string language = "en";  // the modern pages' lang
  std::string stylesheet;       // linked by the modern pages; empty: their built-in one
  std::vector<Column> columns;
  std::string dateFormat;  // a strftime pattern; empty: the ISO 8601 date
  Order order = Order::kDefault;
  // [area:CODE], in the order of their first section lines
  std::vector<AreaSettings> areas;
  // [new]
  OutputName newPage;
  std::uint32_t newDays = 30;  // 0: no age limit
  std::uint32_t newMost = 200;
  std::string newTitle = "New files";
  // [feed]
  OutputName feedFile;
  std::string feedBaseUrl;
  int feedBaseUrlLine = 0;
  std::string feedTitle = "New files";
  // [json]
  OutputName jsonFile;
};

// The largest `most` of [new]: the newest entries are all held at once.
inline constexpr std::uint32_t kMostNewest = 10000;
// A date as a pattern gives it: the pattern's result is cut here.
inline constexpr std::size_t kDateTextMax = 64;

// What is wrong with fbpage.ini, at which line (0: the file as a whole).
struct SettingsError {
  int line = 0;
  std::string what;
  bool failed() const { return !what.empty(); }
};

// Reads the settings from the text of fbpage.ini into `settings`; stops at
// the first line that is wrong and says what is wrong with it.
SettingsError ParseSettings(std::string_view text, Settings& settings);

// The order of the area with `code` (ASCII case ignored): its own, else
// that of [pages].
Order OrderFor(const Settings& settings, std::string_view code);

// The settings checked against the configured areas (`codes` and `pages`,
// one pair per area line) and the index page: every [area:CODE] names a
// configured area, and no file the settings ask for is the index page, an
// area's page or another such file.
SettingsError CheckAgainstAreas(const Settings& settings, const std::vector<std::string>& codes,
                                const std::vector<std::string>& pages, std::string_view indexPage);

// "fbpage: PATH:LINE: WHAT" (no ":LINE" for line 0) and a line end.
std::string SettingsErrorLine(std::string_view path, const SettingsError& error);

}  // namespace fbpage
