// The JSON listing: every configured area (code, title, page, URL prefix,
// whether its base was missing) and every file of it (name, download URL,
// size, upload time, description, extended lines, download count). UTF-8
// with LF line ends, one file a line; file base texts are CP437 converted
// to the characters they show, display codes already removed by the readers.
#pragma once

#include <string>
#include <string_view>

#include "filebase/page_entry.h"
#include "pages/listed_area.h"

namespace fbpage {

std::string JsonStart();
// The area's fields up to its files; `first`: no area stands before it.
std::string JsonAreaStart(const ListedArea& area, bool first);
// One file; `first`: the area's first. Its URL is the area's download
// prefix and its percent-encoded name, resolved against `baseUrl` when there
// is one, else the page's link.
std::string JsonFile(const PageEntry& entry, const ListedArea& area, std::string_view baseUrl, bool first);
// Appends the same to `json`, which keeps its room from file to file.
void AppendJsonFile(std::string& json, const PageEntry& entry, const ListedArea& area, std::string_view baseUrl,
                    bool first);
// The end of the area's files, and whether the area was missing.
std::string JsonAreaEnd(const ListedArea& area, bool anyFile);
std::string JsonEnd(bool anyArea);

}  // namespace fbpage
