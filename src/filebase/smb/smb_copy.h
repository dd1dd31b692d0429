// The scratch copy of a current-format area of more than one batch, for its
// reader: each batch would sweep the whole of the base's files for its
// files, so the files are copied once, in the order the BBS wrote them, to
// scratch files grouped by the batch of the order each file falls in, and a
// batch reads its group back instead. The copy keeps the page's parts of
// each file it finds sound, and the records of any other, which the reader
// then reads as ever, so a fault still shows at its file.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "filebase/smb/smb_area.h"
#include "filebase/smb/smb_text.h"

namespace fbpage::smb {

// A text field as read: its translation list, then at most 64 KiB of text.
inline constexpr std::size_t kFieldBytesMax = kTranslationWidth + kExtendedTextMax;
// The area's buffer holds one header record, then one text field.
inline constexpr std::size_t kBufferSize = std::max<std::size_t>(0xFFFF, kFieldBytesMax);

// The bytes before the first NUL.
std::string_view BeforeNul(std::string_view text);
// A name or description as the page keeps it: its first 255 bytes.
std::string_view ShortPart(std::string_view text);
// The extended text a file's header points to, as the reader reads it:
// false when there is none or it is not wholly in the .sdt.
bool TextPlace(const Area& area, const FileHeader& header, std::uint64_t& start, std::size_t& want);

// Copies the area where it has more than one batch and a scratch file can
// be made, in parts on threads at once; the .sdt is opened at the first file
// with a text. Without a copy (area.copyParts 0) each batch sweeps the base.
void MakeCopy(Area& area);

// Takes the batch's files from their group of the copy: true when every
// file came back.
bool LoadGroup(Area& area);

// The entry of a file the copy found, read to the fault seam as one held as
// records is: its index record, its header's fixed part, for a live file
// its fields and, with a text, the text. A deleted file is `passedOver`.
Failure TakeFound(Area& area, std::size_t slot, Batch::Form form, Entry& entry, bool& passedOver);

}  // namespace fbpage::smb
