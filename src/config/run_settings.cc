/*
 * Turns configuration lines into settings and area entries by trimming and cutting them, without
 * rejecting malformed text: what is missing comes out empty or as "/".
 */
#include "config/run_settings.h"

#include "text/fields.h"

namespace fbpage {
namespace {

ShortText AsDirectory(const ShortText& line) {
  ShortText directory = TrimBoth(line);
  // Testing for empty first keeps back() off an empty text; "out" becomes "out/", while "out/"
  // stays.
  if (directory.empty() || directory.back() != kDirectorySeparator) directory.Append(kDirectorySeparator);
  return directory;
}

}  // namespace

RunSettings SettingsFromHeader(const ShortText& line1, const ShortText& line2, const ShortText& line3) {
  return RunSettings{AsDirectory(line1), AsDirectory(line2), TrimBoth(line3)};
}

IoStatus ReadRunSettings(TextReader& file, RunSettings& settings) {
  // Editors on Windows begin a UTF-8 file with one.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (const IoStatus status = SkipIfNext(file, kByteOrderMark); !status.ok()) return status;
  ShortText lines[3];
  for (ShortText& line : lines) {
    const IoStatus status = ReadTextLine(file, line);
    if (!status.ok()) return status;
  }
  settings = SettingsFromHeader(lines[0], lines[1], lines[2]);
  return {};
}

std::optional<AreaEntry> ParseAreaLine(const ShortText& line) {
  ShortText rest = TrimBoth(line);
  if (rest.empty() || rest[0] == ';') return std::nullopt;
  AreaEntry area;
  // Each TakeToken leaves the remainder in rest, and trimming that lets several spaces separate
  // two fields. "AB ab.htm /f My area" gives "AB", "ab.htm", "/f/" and the title "My area".
  area.areaCode = TakeToken(kSpace, rest);
  rest = TrimBoth(rest);
  area.pageName = TakeToken(kSpace, rest);
  rest = TrimBoth(rest);
  area.urlPrefix = TakeToken(kSpace, rest);
  if (area.urlPrefix.empty() || area.urlPrefix.back() != '/') area.urlPrefix.Append('/');
  area.areaTitle = TrimBoth(rest);
  return area;
}

}  // namespace fbpage
