// The page lines of one file: the separator, the link, then the one-line
// description or each line of the extended description.
#pragma once

#include <string_view>

#include "filebase/page_entry.h"
#include "pages/page_lines.h"
#include "text/short_text.h"

namespace fbpage {

// Each line is composed by `put(compose)`, where `compose(space)` composes
// it in place (see kLineSpace); `put` gives false to stop, and so does this.
template <typename Put>
bool PutEntryLines(Put put, const ShortText& urlPrefix, const PageEntry& entry) {
  if (!put([](char* space) { return ComposeParts(space, kSeparatorLine); })) return false;
  if (!put([&](char* space) {
        return ComposeLinkLine(space, urlPrefix, entry.fileName.view(), entry.sizeText.view());
      })) {
    return false;
  }
  if (entry.extended.empty()) {
    return put([&](char* space) { return ComposeDescriptionLine(space, entry.description.view()); });
  }
  ExtendedLines lines = entry.extended;
  std::string_view line;
  while (TakeLine(lines, line)) {
    if (!put([&](char* space) { return ComposeDescriptionLine(space, line); })) return false;
  }
  return true;
}

}  // namespace fbpage
