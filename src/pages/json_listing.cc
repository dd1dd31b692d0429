#include "pages/json_listing.h"

#include "pages/atom_feed.h"
#include "pages/url.h"
#include "pages/utf8_text.h"
#include "text/utc_time.h"

namespace fbpage {
namespace {

void AppendBaseString(std::string& out, std::string_view text) {
  std::string utf8;
  AppendCp437AsUtf8(utf8, text);
  AppendJsonString(out, utf8);
}

void AppendSysopString(std::string& out, std::string_view text) { AppendJsonString(out, SysopTextAsUtf8(text)); }

// A size text of decimal digits as a JSON number; null for one that is
// none (a legacy base keeps the size as text, which may be anything).
void AppendSize(std::string& out, std::string_view sizeText) {
  const bool digits = !sizeText.empty() && sizeText.size() <= 19 &&
                      sizeText.find_first_not_of("0123456789") == std::string_view::npos;
  if (!digits) {
    out += "null";
    return;
  }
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
  std::string json = first ? "\n      {\"name\": " : ",\n      {\"name\": ";
  AppendBaseString(json, entry.fileName.view());
  json += ", \"url\": ";
  if (baseUrl.empty()) {
    std::string link = area.urlPrefix;
    AppendPercentEncoded(link, entry.fileName.view());
    AppendSysopString(json, link);
  } else {
    AppendSysopString(json, DownloadUrl(baseUrl, area.urlPrefix, entry.fileName.view()));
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
  return json;
}

std::string JsonAreaEnd(const ListedArea& area, bool anyFile) {
  std::string json = anyFile ? "\n    ], \"missing\": " : "], \"missing\": ";
  json += area.missing ? "true}" : "false}";
  return json;
}

std::string JsonEnd(bool anyArea) { return anyArea ? "\n  ]\n}\n" : "]\n}\n"; }

}  // namespace fbpage
