// The page lines of one file: in the classic layout the separator, the link,
// then the one-line description or each line of the extended description;
// in the modern layout its own (pages/modern_page.h).
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "filebase/page_entry.h"
#include "pages/entry_columns.h"
#include "pages/modern_page.h"
#include "pages/page_lines.h"
#include "text/short_text.h"

namespace fbpage {

// The lines of one entry in the modern layout.
template <typename Put>
bool PutModernEntryLines(Put put, const EntryLook& look, const PageEntry& entry) {
  if (!put([&](char* space) { return ComposeModernLinkLine(space, look.urlPrefix, entry.fileName.view()); })) {
    return false;
  }
  if (!put([&](char* space) { return ComposeModernSizeLine(space, entry.sizeText.view()); })) return false;
  if (look.columns != nullptr && !look.columns->empty()) {
    const std::string facts = ModernColumnsHtml(*look.columns, look.dateFormat, entry);
    // At most kColumnsSpace bytes, which the line's room holds.
    if (!facts.empty() && !put([&](char* space) {
          std::memcpy(space, facts.data(), facts.size());
          return facts.size();
        })) {
      return false;
    }
  }
  if (entry.extended.empty()) {
    return put([&](char* space) { return ComposeModernDescriptionLine(space, entry.description.view()); });
  }
  if (!put([](char* space) { return ComposeParts(space, kExtendedStartLine); })) return false;
  ExtendedLines lines = entry.extended;
  std::string_view line;
  while (TakeLine(lines, line)) {
    const bool last = lines.empty();
    if (!put([&](char* space) { return ComposeModernExtendedLine(space, line, last); })) return false;
  }
  return true;
}

// Each line is composed by `put(compose)`, where `compose(space)` composes
// it in place (see kLineSpace); `put` gives false to stop, and so does this.
template <typename Put>
bool PutEntryLines(Put put, const EntryLook& look, const PageEntry& entry) {
  if (look.layout == Layout::kModern) return PutModernEntryLines(put, look, entry);
  if (!put([](char* space) { return ComposeParts(space, kSeparatorLine); })) return false;
  // The columns are composed only where the settings ask for them.
  const std::string columns = look.columns == nullptr || look.columns->empty()
                                  ? std::string()
                                  : ColumnsHtml(*look.columns, look.dateFormat, entry);
  if (!put([&](char* space) {
        return ComposeLinkLine(space, look.urlPrefix, entry.fileName.view(), entry.sizeText.view(), columns);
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
