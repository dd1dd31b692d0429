/*
 * Turns the text of an ini file into Settings and checks the result against the areas of the
 * configuration. ParseSettings goes line by line: OpenSection notes which section the following
 * lines belong to, and ReadSetting finds the key in a table whose row holds the function that
 * reads the value. Those functions return a message, empty when all is well, and the first message
 * that is not empty ends the parsing with its line number. Checks that need more than one line
 * come later, at the end of ParseSettings and in CheckAgainstAreas, which needs the areas as well.
 */
#include "config/settings.h"

#include <algorithm>
#include <charconv>

#include "text/utc_time.h"

namespace fbpage {
namespace {

constexpr std::string_view kAreaSectionPrefix = "area:";
constexpr std::string_view kBlanks = " \t";

// Text of blanks only gives an empty view. Otherwise the view points into `text` and lives no
// longer than it.
std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// ASCII only and independent of the locale, so bytes of UTF-8 or another character set stay as
// they are.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The sizes are compared first because std::equal reads as many characters of `b` as `a` has.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return Lower(x) == Lower(y);
         });
}

// Each reads a value into the settings and gives what is wrong with it, or
// "" when it is sound.
using ReadValue = std::string (*)(std::string_view value, int line, Settings& settings);
using ReadAreaValue = std::string (*)(std::string_view value, AreaSettings& area);

// Values are matched exactly, so "Name" is refused although keys and sections may be in either
// case. Order::kDefault has no word: an area has it until an order is given.
std::string ReadOrder(std::string_view value, Order& order) {
  if (value == "name") {
    order = Order::kName;
  } else if (value == "newest") {
    order = Order::kNewest;
  } else if (value == "index") {
    order = Order::kIndex;
  } else {
    return "order must be name, newest or index, not \"" + std::string(value) + "\"";
  }
  return {};
}

// Replaces the columns held before, so an empty value means no columns. The order given is kept:
// "date, uploader" yields kDate, then kUploader.
std::string ReadColumns(std::string_view value, std::vector<Column>& columns) {
  columns.clear();
  while (!value.empty()) {
    const std::size_t comma = value.find(',');
    const std::string_view word = Trim(value.substr(0, comma));
    // After the last word the rest is empty and the loop ends. So "date," is accepted, as nothing
    // follows the comma, while ",date" fails on its empty first word.
    value = comma == std::string_view::npos ? std::string_view{} : value.substr(comma + 1);
    Column column;
    if (word == "date") {
      column = Column::kDate;
    } else if (word == "downloads") {
      column = Column::kDownloads;
    } else if (word == "uploader") {
      column = Column::kUploader;
    } else {
      return "a column must be date, downloads or uploader, not \"" + std::string(word) + "\"";
    }
    if (std::find(columns.begin(), columns.end(), column) != columns.end()) {
      return "column \"" + std::string(word) + "\" given twice";
    }
    columns.push_back(column);
  }
  return {};
}

std::string ReadNumber(std::string_view value, std::uint32_t least, std::uint32_t most, std::uint32_t& number) {
  std::uint32_t read = 0;
  // from_chars skips no blanks and takes no sign, so "+7" is refused. "7x" stops before the end of
  // the value, and a number too large for 32 bits sets `error`; both are refused too, and `number`
  // then keeps its old value.
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), read);
  if (value.empty() || error != std::errc{} || end != value.data() + value.size() || read < least || read > most) {
    return "\"" + std::string(value) + "\" is no whole number from " + std::to_string(least) + " to " +
           std::to_string(most);
  }
  number = read;
  return {};
}

std::string ReadOutput(std::string_view value, int line, OutputName& output) {
  if (value.empty()) return "an empty file name";
  if (value.find('\0') != std::string_view::npos) return "a NUL in the file name";
  // The line is kept because a clash with another file shows only in CheckAgainstAreas, long after
  // this line was read.
  output = {std::string(value), line};
  return {};
}

// An empty title is accepted here; the modern newest page puts its own in place of an empty one.
std::string ReadTitle(std::string_view value, std::string& title) {
  if (value.find('\0') != std::string_view::npos) return "a NUL in the title";
  title = value;
  return {};
}

// An absolute http or https URL: links are resolved against it.
std::string ReadBaseUrl(std::string_view value, int line, Settings& settings) {
  const std::size_t colon = value.find("://");
  const std::string_view scheme = value.substr(0, colon);
  if (colon == std::string_view::npos || !(SameIgnoringCase(scheme, "http") || SameIgnoringCase(scheme, "https")) ||
      colon + 3 == value.size() || value[colon + 3] == '/') {
    return "base_url must be an absolute http or https URL, not \"" + std::string(value) + "\"";
  }
  // The length 6 is given so that the NUL at the end of the list is searched for too; without it
  // the view would stop before the NUL.
  if (value.find_first_of(std::string_view(" \"<>\\\0", 6)) != std::string_view::npos) {
    return "base_url holds a character a URL cannot hold";
  }
  settings.feedBaseUrl = value;
  settings.feedBaseUrlLine = line;
  return {};
}

std::string ReadLayout(std::string_view value, Layout& layout) {
  if (value == "classic") {
    layout = Layout::kClassic;
  } else if (value == "modern") {
    layout = Layout::kModern;
  } else {
    return "layout must be classic or modern, not \"" + std::string(value) + "\"";
  }
  return {};
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// A language tag as HTML's lang takes it: subtags of 1 to 8 ASCII letters
// and digits joined by "-", the first of 2 to 8 letters ("en", "de-CH",
// "sr-Latn-RS").
std::string ReadLanguage(std::string_view value, std::string& language) {
  const std::string fault = "language must be a language tag such as en or de-CH, not \"" + std::string(value) + "\"";
  std::size_t start = 0;
  // For "de-CH" the parts are "de" at 0 and "CH" at 3, then start is 6, past the size of 5, and
  // the loop ends. The test is <= so that "en-" gets one more round at start 3, where the empty
  // part is refused; an empty value fails the same way in the first round.
  for (std::size_t part = 0; start <= value.size(); ++part) {
    std::size_t end = value.find('-', start);
    if (end == std::string_view::npos) end = value.size();
    const std::string_view subtag = value.substr(start, end - start);
    if (subtag.empty() || subtag.size() > 8 || (part == 0 && subtag.size() < 2)) return fault;
    for (const char c : subtag) {
      if (!IsAsciiLetter(c) && !(part > 0 && IsAsciiDigit(c))) return fault;
    }
    start = end + 1;
  }
  language = value;
  return {};
}

// The address of a stylesheet, as a link on each page holds it.
std::string ReadStylesheet(std::string_view value, std::string& stylesheet) {
  if (value.empty()) return "an empty stylesheet address";
  for (const char c : value) {
    // Without the cast a byte from 0x80 up would be negative where char is signed, and be refused
    // as a control character.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F || c == '"' || c == '<' || c == '>' || c == '\\') {
      return "stylesheet holds a character a URL cannot hold";
    }
  }
  stylesheet = value;
  return {};
}

// A row's section and name must be in lower case, as they are compared with lowered text. The rows
// also define which sections exist: OpenSection knows a section only by a row naming it.
struct Key {
  std::string_view section;
  std::string_view name;
  ReadValue read;
};

// Every setting of fbpage.ini but those of [area:CODE]. A new setting is a
// row here and its field in Settings.
constexpr Key kKeys[] = {
    {"pages", "layout", [](std::string_view v, int, Settings& s) { return ReadLayout(v, s.layout); }},
    {"pages", "language", [](std::string_view v, int, Settings& s) { return ReadLanguage(v, s.language); }},
    {"pages", "stylesheet", [](std::string_view v, int, Settings& s) { return ReadStylesheet(v, s.stylesheet); }},
    {"pages", "columns", [](std::string_view v, int, Settings& s) { return ReadColumns(v, s.columns); }},
    {"pages", "date_format",
     [](std::string_view v, int, Settings& s) {
       // The pattern is stored only when no fault is found, so a bad one leaves the date format as
       // it was.
       std::string fault = DatePatternFault(v);
       if (fault.empty()) s.dateFormat = v;
       return fault;
     }},
    {"pages", "order", [](std::string_view v, int, Settings& s) { return ReadOrder(v, s.order); }},
    {"new", "page", [](std::string_view v, int line, Settings& s) { return ReadOutput(v, line, s.newPage); }},
    {"new", "days", [](std::string_view v, int, Settings& s) { return ReadNumber(v, 0, 36500, s.newDays); }},
    {"new", "most",
     [](std::string_view v, int, Settings& s) { return ReadNumber(v, 1, kMostNewest, s.newMost); }},
    {"new", "title", [](std::string_view v, int, Settings& s) { return ReadTitle(v, s.newTitle); }},
    {"feed", "file", [](std::string_view v, int line, Settings& s) { return ReadOutput(v, line, s.feedFile); }},
    {"feed", "base_url", ReadBaseUrl},
    {"feed", "title", [](std::string_view v, int, Settings& s) { return ReadTitle(v, s.feedTitle); }},
    {"json", "file", [](std::string_view v, int line, Settings& s) { return ReadOutput(v, line, s.jsonFile); }},
};

// There is no section here, since each row holds for every area section, and no line number is
// passed to the reader.
struct AreaKey {
  std::string_view name;
  ReadAreaValue read;
};

// Every setting of an [area:CODE] section.
constexpr AreaKey kAreaKeys[] = {
    {"order", [](std::string_view v, AreaSettings& a) { return ReadOrder(v, a.order); }},
};

// Where the lines being read belong.
struct Section {
  std::string name;  // lower case; "" before the first section line
  bool isArea = false;
  // An index and not a pointer, because `areas` may move its elements when another area section is
  // added.
  std::size_t area = 0;  // in Settings::areas, when isArea
  // Begins empty at each section line, so a key counts as given twice only below the same one.
  // When a section is opened again further down, the key may come again and the later value
  // replaces the earlier.
  std::vector<std::string> keysSeen;
};

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = Lower(c);
  return lower;
}

// `line` must begin with "[". A lone "[" fails the first test, so at least two characters are left
// for the cut below.
std::string OpenSection(std::string_view line, int number, Settings& settings, Section& section) {
  if (line.back() != ']') return "a section line must end with \"]\"";
  const std::string_view name = Trim(line.substr(1, line.size() - 2));
  // Drops the former section before the new name is checked, along with the keys seen in it.
  section = {};
  if (name.size() >= kAreaSectionPrefix.size() && SameIgnoringCase(name.substr(0, kAreaSectionPrefix.size()),
                                                                   kAreaSectionPrefix)) {
    // "[Area: X1 ]" arrives as "Area: X1" and leaves the code "X1".
    const std::string_view code = Trim(name.substr(kAreaSectionPrefix.size()));
    if (code.empty()) return "an area section needs an area code";
    // A code already known, in whatever case, goes on with its element, which keeps the spelling
    // and line of its first section. So no two elements have the same code.
    auto found = std::find_if(settings.areas.begin(), settings.areas.end(),
                              [&](const AreaSettings& a) { return SameIgnoringCase(a.code, code); });
    if (found == settings.areas.end()) {
      settings.areas.push_back({std::string(code), number, Order::kDefault});
      found = settings.areas.end() - 1;
    }
    // The name must not be empty, or ReadSetting would take the setting for one before any
    // section. Messages take the code from the area's element instead.
    section.name = "area:";
    section.isArea = true;
    section.area = static_cast<std::size_t>(found - settings.areas.begin());
    return {};
  }
  const std::string lower = LowerCase(name);
  for (const Key& key : kKeys) {
    if (key.section == lower) {
      section.name = lower;
      return {};
    }
  }
  return "unknown section [" + std::string(name) + "]";
}

std::string ReadSetting(std::string_view line, int number, Settings& settings, Section& section) {
  // The first "=" divides the line, so a value may hold more of them: "title = a=b" gives the key
  // "title" and the value "a=b".
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return "a line must be [section], key = value or a ; comment";
  const std::string name = LowerCase(Trim(line.substr(0, equals)));
  const std::string_view value = Trim(line.substr(equals + 1));
  if (name.empty()) return "a setting needs a key before \"=\"";
  if (section.name.empty()) return "setting \"" + name + "\" stands before any [section]";
  const std::string where =
      section.isArea ? "[area:" + settings.areas[section.area].code + "]" : "[" + section.name + "]";
  if (std::find(section.keysSeen.begin(), section.keysSeen.end(), name) != section.keysSeen.end()) {
    return name + " given twice in " + where;
  }
  section.keysSeen.push_back(name);
  if (section.isArea) {
    for (const AreaKey& key : kAreaKeys) {
      if (key.name == name) return key.read(value, settings.areas[section.area]);
    }
  } else {
    for (const Key& key : kKeys) {
      if (key.section == section.name && key.name == name) return key.read(value, number, settings);
    }
  }
  // Reached when no row of the table searched has this name. An area key in a plain section ends
  // here as well, unless that section has a key of the same name.
  return "unknown setting \"" + name + "\" in " + where;
}

}  // namespace

// Settings the text does not name keep the values they had. After an error those read before it
// remain in `settings`, so the caller must look at the result first.
SettingsError ParseSettings(std::string_view text, Settings& settings) {
  settings.present = true;
  // Editors on Windows begin a UTF-8 file with one.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  Section section;
  int number = 0;
  while (!text.empty()) {
    // Empty lines and comments are counted too, so that the number in a message is the line an
    // editor shows.
    ++number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // Trim does not take off a carriage return, so the one of a CR LF line end has to go first.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = Trim(line);
    // A ";" begins a comment only at the start of a line. In "order = name ; x" the value is "name
    // ; x", which ReadOrder refuses.
    if (line.empty() || line.front() == ';') continue;
    std::string what = line.front() == '[' ? OpenSection(line, number, settings, section)
                                           : ReadSetting(line, number, settings, section);
    if (!what.empty()) return {number, std::move(what)};
  }
  // Tested after the last line because file and base_url may come in either order. The line
  // reported is that of the file, as there is none for the missing key.
  if (settings.feedFile.asked() && settings.feedBaseUrl.empty()) {
    return {settings.feedFile.line, "a feed needs base_url in [feed]: its links must be absolute"};
  }
  return {};
}

// An area section without an order leaves kDefault in its element, and such an area gets the
// general order like one with no section.
Order OrderFor(const Settings& settings, std::string_view code) {
  for (const AreaSettings& area : settings.areas) {
    if (SameIgnoringCase(area.code, code) && area.order != Order::kDefault) return area.order;
  }
  return settings.order;
}

// `codes` and `pages` run in parallel: element a of both belongs to the same area, and the message
// about a page relies on it.
SettingsError CheckAgainstAreas(const Settings& settings, const std::vector<std::string>& codes,
                                const std::vector<std::string>& pages, std::string_view indexPage) {
  for (const AreaSettings& area : settings.areas) {
    if (std::none_of(codes.begin(), codes.end(), [&](const std::string& c) { return SameIgnoringCase(c, area.code); })) {
      return {area.line, "no area " + area.code + " in the configuration"};
    }
  }
  const OutputName* outputs[] = {&settings.newPage, &settings.feedFile, &settings.jsonFile};
  for (std::size_t i = 0; i < std::size(outputs); ++i) {
    const OutputName& output = *outputs[i];
    if (!output.asked()) continue;
    // File names are compared exactly, unlike area codes: names that differ only in case count as
    // two files.
    if (output.name == indexPage) return {output.line, output.name + " is the index page"};
    for (std::size_t a = 0; a < pages.size(); ++a) {
      if (output.name == pages[a]) return {output.line, output.name + " is the page of area " + codes[a]};
    }
    // Looking only at the outputs before this one meets each pair once. The one later in `outputs`
    // is reported: if the feed has the newest page's name, the message has the feed's line and
    // mentions the other.
    for (std::size_t j = 0; j < i; ++j) {
      if (outputs[j]->asked() && outputs[j]->name == output.name) {
        return {output.line, output.name + " is named on line " + std::to_string(outputs[j]->line) + " already"};
      }
    }
  }
  return {};
}

std::string SettingsErrorLine(std::string_view path, const SettingsError& error) {
  std::string line = "fbpage: " + std::string(path);
  if (error.line != 0) line += ":" + std::to_string(error.line);
  return line + ": " + error.what + "\n";
}

}  // namespace fbpage
