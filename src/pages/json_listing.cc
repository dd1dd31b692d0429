/*
 * Builds one JSON document out of strings, in the order JsonStart, then for each area
 * JsonAreaStart, its files and JsonAreaEnd, then JsonEnd. Nothing is remembered between calls: the
 * caller says through `first`, `anyFile` and `anyArea` where a comma or a line break belongs, and
 * a wrong `first` makes the JSON invalid. Separators stand before an item, so no call needs to
 * know whether another follows.
 */
#include "pages/json_listing.h"

#include "pages/atom_feed.h"
#include "pages/url.h"
#include "pages/utf8_text.h"
#include "text/utc_time.h"

namespace fbpage {
namespace {

void AppendBaseString(std::string& out, std::string_view text) { AppendCp437AsJsonString(out, text); }

void AppendSysopString(std::string& out, std::string_view text) { AppendJsonString(out, SysopTextAsUtf8(text)); }

// A size text of decimal digits as a JSON number; null for one that is
// none (a legacy base keeps the size as text, which may be anything).
void AppendSize(std::string& out, std::string_view sizeText) {
  // The empty test must stand beside the search, which finds no wrong character in an empty text
  // either. The limit counts leading zeros too, so twenty zeros give null.
  const bool digits = !sizeText.empty() && sizeText.size() <= 19 &&
                      sizeText.find_first_not_of("0123456789") == std::string_view::npos;
  if (!digits) {
    out += "null";
    return;
  }
  // JSON allows no leading zeros: "00120" goes out as 120, and "000", where the search finds
  // nothing, as 0.
  const std::size_t first = sizeText.find_first_not_of('0');
  out += first == std::string_view::npos ? std::string_view("0") : sizeText.substr(first);
}

}  // namespace

std::string JsonStart() { return "{\n  \"areas\": ["; }

std::string JsonAreaStart(const ListedArea& area, bool first) {
  std::string json = first ? "\n    {\"code\": " : ",\n    {\"code\": ";
  AppendSysopString(json, area.code);
  json += ", \"title\": ";
  AppendSysopString(json, area.title);
  json += ", \"page\": ";
  AppendSysopString(json, area.pageName);
  json += ", \"url_prefix\": ";
  AppendSysopString(json, area.urlPrefix);
  json += ", \"files\": [";
  return json;
}

std::string JsonFile(const PageEntry& entry, const ListedArea& area, std::string_view baseUrl, bool first) {
  std::string json;
  AppendJsonFile(json, entry, area, baseUrl, first);
  return json;
}

void AppendJsonFile(std::string& json, const PageEntry& entry, const ListedArea& area, std::string_view baseUrl,
                    bool first) {
  json += first ? "\n      {\"name\": " : ",\n      {\"name\": ";
  AppendBaseString(json, entry.fileName.view());
  json += ", \"url\": ";
  const std::string_view name = entry.fileName.view();
  // Joining prefix and name as text would leave the dots standing in the URL, so these two names
  // are resolved together with the prefix. Without a base URL the link takes the other branch.
  if (!baseUrl.empty() && (name == "." || name == "..")) {
    // A dot segment is resolved away, as a browser would.
    AppendSysopString(json, DownloadUrl(baseUrl, area.urlPrefix, name));
  } else {
    // The encoded name holds no "/", so it resolves where the prefix does.
    std::string url = !area.downloadPrefix.empty()
                          ? area.downloadPrefix
                          : SysopTextAsUtf8(baseUrl.empty() ? area.urlPrefix : ResolveUrl(baseUrl, area.urlPrefix));
    // `url` is a copy, so the area's own prefix stays unchanged for the next file.
    AppendPercentEncoded(url, name);
    AppendJsonString(json, url);
  }
  json += ", \"size\": ";
  AppendSize(json, entry.sizeText.view());
  json += ", \"uploaded\": ";
  if (entry.uploadTime == 0) {
    json += "null";
  } else {
    json += '"';
    json += IsoDateTime(entry.uploadTime);
    json += '"';
  }
  json += ", \"description\": ";
  AppendBaseString(json, entry.description.view());
  json += ", \"extended\": [";
  ExtendedLines lines = entry.extended;
  std::string_view line;
  for (bool firstLine = true; TakeLine(lines, line); firstLine = false) {
    if (!firstLine) json += ", ";
    AppendBaseString(json, line);
  }
  json += "], \"downloads\": ";
  json += std::to_string(entry.downloads);
  json += '}';
}

// Without files the bracket closes right after the one JsonAreaStart opened, giving an empty array
// on the same line.
std::string JsonAreaEnd(const ListedArea& area, bool anyFile) {
  std::string json = anyFile ? "\n    ], \"missing\": " : "], \"missing\": ";
  json += area.missing ? "true}" : "false}";
  return json;
}

std::string JsonEnd(bool anyArea) { return anyArea ? "\n  ]\n}\n" : "]\n}\n"; }

}  // namespace fbpage
