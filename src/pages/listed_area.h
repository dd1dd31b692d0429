// A configured area as the newest page, the feed and the JSON listing name
// it: the texts of its configuration line, and whether its base was there.
#pragma once

#include <string>

namespace fbpage {

struct ListedArea {
  std::string code;
  std::string title;
  std::string pageName;
  std::string urlPrefix;  // ends with "/"
  bool missing = false;   // no file base: no page was written for it
  // The start of every download URL of the area, in UTF-8: its URL prefix
  // resolved against the base URL (pages/url.h), or as it is without one.
  std::string downloadPrefix = {};  // empty: made from the two when needed
};

}  // namespace fbpage
