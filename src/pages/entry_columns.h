// The extra fields of a file's link line, after its size, that the settings
// ask for: "     uploaded: <b>2024-03-05</b>", "     downloads: <b>3</b>",
// "     uploader: <b>Sysop</b>", in the order asked. A field with nothing to
// show (no upload date; no uploader, or an anonymous upload) is left out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "filebase/page_entry.h"

namespace fbpage {

// The date of `time` as the settings write it: the ISO 8601 calendar date
// in UTC for an empty `dateFormat`, else the pattern's text (at most
// kDateTextMax bytes). The pattern is the sysop's own and goes in as written.
std::string DateText(std::string_view dateFormat, std::uint32_t time);

// The fields, at most kColumnsSpace bytes (pages/page_lines.h); empty for
// no columns.
std::string ColumnsHtml(const std::vector<Column>& columns, std::string_view dateFormat, const PageEntry& entry);

// The same fields for the modern layout, as one line of their own after
// the size: "<span class="facts">uploaded 2024-03-05, 3 downloads, by
// Sysop</span>", UTF-8; empty when there is nothing to show.
std::string ModernColumnsHtml(const std::vector<Column>& columns, std::string_view dateFormat, const PageEntry& entry);

}  // namespace fbpage
