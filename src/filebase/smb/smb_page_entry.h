// A current-format file as a page shows it: the same PageEntry a legacy
// area gives, so both formats are written by one page writer.
#pragma once

#include <cstddef>

#include "filebase/page_entry.h"
#include "filebase/smb/smb_area.h"
#include "filebase/smb/smb_text.h"

namespace fbpage::smb {

// A line packs into no more bytes than it takes of the text (its length
// byte in place of its line end); only a last line without an end packs
// into one more.
inline constexpr std::size_t kPackedLinesMax = kExtendedTextMax + 1;

// The packed lines of the last file converted; reused from file to file.
struct PackedLines {
  char bytes[kPackedLinesMax];
};

// `page` for `entry`: the size as decimal text, the description without
// display codes, and the lines of the extended text (split by TakeLine,
// each without display codes) packed into `lines`, where they stay until
// the next call. An empty text gives no lines.
void ToPageEntry(const Entry& entry, PackedLines& lines, PageEntry& page);

// The lines of the first 64 KiB of an extended text, each without display
// codes, packed into `lines`, where they stay until the next call.
ExtendedLines PackTextLines(std::string_view text, PackedLines& lines);

}  // namespace fbpage::smb
