// Reading a current-format area: the files of its index in the page's order
// (index names compared as bytes with A-Z folded to a-z, ties in index
// order), each with its header and, when it has one, its extended text.
// A shared lock on the base's first 32 bytes is held from the open to the
// close, so the whole list comes from one state of the base.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "filebase/file_order.h"
#include "filebase/smb/smb_records.h"
#include "filebase/smb/smb_text.h"
#include "platform/failure.h"
#include "platform/file.h"
#include "platform/input_file.h"
#include "platform/range_lock.h"
#include "text/short_text.h"

namespace fbpage::smb {

using platform::Failure;

// Its texts lie in the area's buffers, or in the entry itself, until the
// next read: an entry is not copied.
struct Entry {
  std::string_view fileName;     // the last SUBJECT field, else the index name; at most 255 bytes
  std::string_view description;  // the last SMB_SUMMARY field, else empty; at most 255 bytes
  std::uint64_t size = 0;
  std::string_view extendedText;  // empty: none
  std::uint32_t uploadTime = 0;    // 0: not known
  std::uint32_t downloads = 0;
  ShortText heldUploader;  // empty for an anonymous upload
  // Where a file read at its place keeps its name and description: its
  // text may be read into the buffer that held its header.
  ShortText heldName, heldDescription;
  Entry() = default;
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;
};

// One file of the order: its index name folded (A-Z to a-z), its first
// four bytes here, the rest kept among the area's names.
struct OrderSlot {
  std::uint32_t key;     // bytes 0-3, the first in the highest bits; 0 past the name's end
  std::uint32_t rest;    // where the rest lies in the kept names: a length byte, then the bytes
  std::uint32_t record;  // the record's place in .sid
  std::uint32_t time;    // its upload time, for the newest first
  std::uint32_t header;  // its header's offset in .shd, as the record said when ordered: a hint only
};

// The folded names' bytes from their fifth on, in chunks that never move
// once written, so memory grows with the names, never by copying them.
struct KeptNames {
  static constexpr std::size_t kChunkBits = 20;
  static constexpr std::size_t kChunkSize = std::size_t{1} << kChunkBits;
  std::vector<std::unique_ptr<char[]>> chunks;
  std::size_t used = kChunkSize;  // in the last chunk
};

struct Area {
  std::string headersName, indexName, dataName;  // CODE.shd, .sid, .sdt
  platform::InputFile headers, index, data;
  std::uint64_t headersSize = 0, indexSize = 0, dataSize = 0;
  BaseHeader base;
  bool baseRead = false;  // `base` decoded at the open
  std::uint32_t records = 0;  // whole .sid records read, at most total_files
  std::vector<OrderSlot> order;
  KeptNames names;
  std::size_t next = 0;
  FileOrder sortBy = FileOrder::kBase;  // set before OpenArea
  std::vector<char> buffer;  // .sid records for the ordering, then one header record, then one text
};

// The slots of `order` sorted into the page's order: by folded index name,
// ties in record order (kBase, kName); newest first, ties by name (kNewest);
// or left in record order (kIndex).
void SortOrder(std::vector<OrderSlot>& order, const KeptNames& names, FileOrder sortBy = FileOrder::kBase);

// Keeps `folded` (at most 64 bytes) from its fifth byte on: where it lies.
std::uint32_t KeepRest(KeptNames& names, std::string_view folded);

// A text field as read: its translation list, then at most 64 KiB of text.
inline constexpr std::size_t kFieldBytesMax = kTranslationWidth + kExtendedTextMax;
// The area's buffer holds one header record, then one text field.
inline constexpr std::size_t kBufferSize = std::max<std::size_t>(0xFFFF, kFieldBytesMax);

// The bytes before the first NUL.
std::string_view BeforeNul(std::string_view text);
// The extended text a file's header points to, as the reader reads it:
// false when there is none or it is not wholly in the .sdt.
bool TextPlace(const Area& area, const FileHeader& header, std::uint64_t& start, std::size_t& want);

// Opens `basePath` + ".shd" and ".sid", takes the shared lock (waiting up to
// `lockRetry` while the BBS holds its lock: error 5, "file base is busy"),
// checks the base header and orders the index. A base header that is short,
// of another kind, too old or a message base's is error 100 with a reason.
Failure OpenArea(std::string_view basePath, Area& area,
                 std::chrono::milliseconds lockRetry = platform::kLockRetryPeriod);

// Reads the next live file into `entry`; `done` is true, and `entry` left as
// it is, after the last. Deleted headers and records numbered 0 are passed over. The .sdt
// is opened at the first file with a text field. A header or data field
// outside its file or not made as a file's is error 100, the reason naming
// the offset.
Failure ReadEntry(Area& area, Entry& entry, bool& done);

// Sets `changed` when one of the area's open files is not what it was at
// its open, or a read found it cut short, or the base header's file counts
// differ from those read at the open; leaves it as it is otherwise. One
// fstat per open file and one read of the base header; no lock is needed.
Failure LookAgain(Area& area, bool& changed);

// Closes the area's files, which ends the lock.
Failure CloseArea(Area& area);
// Closes whatever is open, ignoring the results: after a failure.
void CloseAreaQuietly(Area& area);

}  // namespace fbpage::smb
