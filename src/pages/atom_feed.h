// The Atom feed (RFC 4287) of the newest uploads, in UTF-8 with LF line
// ends. Nothing in it depends on the time of the run: the feed's `updated`
// is its newest entry's, so an unchanged base gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pages/listed_area.h"
#include "pages/newest.h"

namespace fbpage {

// The download URL of `fileName` in the area with `urlPrefix`: the prefix
// and the percent-encoded name, resolved against `baseUrl`.
std::string DownloadUrl(std::string_view baseUrl, std::string_view urlPrefix, std::string_view fileName);

// An entry's id, the same on every run: a tag URI (RFC 4151) of the base
// URL's host and the upload's date, then the area code, the file name and
// the upload time ("tag:bbs.example.org,2023-11-14:UPLOADS/ARCHIVE1.ZIP/1700000000").
std::string EntryId(std::string_view baseUrl, const NewEntry& entry, std::string_view areaCode);

// The feed's head, up to its first entry; `updated` is the newest entry's
// upload time (0 for a feed of no entries).
std::string FeedHead(std::string_view title, std::string_view baseUrl, std::uint32_t updated);
std::string FeedEntry(const NewEntry& entry, const ListedArea& area, std::string_view baseUrl);
std::string FeedEnd();

}  // namespace fbpage
