// The configuration file, fbpage.cfg beside the program: three header lines
// (file base directory, output directory, index page name), then one line
// per area, comments (";") and empty lines.
#pragma once

#include <optional>

#include "text/short_text.h"
#include "text/text_file.h"

namespace fbpage {

inline constexpr char kDirectorySeparator = '/';
inline constexpr char kConfigFileName[] = "fbpage.cfg";

// The configuration a run reads: fbpage.cfg in the program's directory
// (which ends with "/"), the path cut like every composed path.
inline ShortText ConfigFilePath(const ShortText& programDirectory) {
  return Compose(programDirectory.view(), kConfigFileName);
}

struct RunSettings {
  ShortText fileBaseDir;    // ends with "/"
  ShortText outputDir;      // ends with "/"
  ShortText indexPageName;
};

struct AreaEntry {
  ShortText areaCode;
  ShortText pageName;
  ShortText urlPrefix;  // ends with "/"
  ShortText areaTitle;
};

// The settings from the three header lines as read: both directories
// trimmed and ending with "/" (an empty one becomes "/"), the name trimmed.
RunSettings SettingsFromHeader(const ShortText& line1, const ShortText& line2, const ShortText& line3);

// Reads the three header lines, whatever they hold; a missing one is empty.
// A UTF-8 byte-order mark at the very start of the file is no part of line 1.
IoStatus ReadRunSettings(TextReader& file, RunSettings& settings);

// The area a line names, or nothing for an empty line or a ";" comment.
// Tokens are separated by spaces only; missing ones are empty.
std::optional<AreaEntry> ParseAreaLine(const ShortText& line);

}  // namespace fbpage
