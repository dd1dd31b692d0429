// Reading a current-format area: the files of its index in the page's order
// (index names compared as bytes with A-Z folded to a-z, ties in index
// order), each with its header and, when it has one, its extended text.
// A shared lock on the base's first 32 bytes is held from the open to the
// close, so the whole list comes from one state of the base.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "filebase/smb/smb_records.h"
#include "platform/failure.h"
#include "platform/file.h"
#include "platform/file_stamp.h"
#include "platform/mapped_memory.h"
#include "platform/range_lock.h"
#include "platform/read_window.h"
#include "platform/scratch_file.h"
#include "platform/worker_thread.h"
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
  // Where a file read at its place keeps its name and description: its
  // text may be read into the buffer that held its header.
  ShortText heldName, heldDescription;
  Entry() = default;
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;
};

// One file of the order: 8 bytes whatever the area's size.
struct OrderSlot {
  std::uint32_t key;     // four folded bytes of the index name; in a copied area, once ordered, the slot's place
  std::uint32_t record;  // the record's place in .sid
};

// The next files of the order with their index records, headers and texts
// read ahead in file order, or taken from their group of the area's scratch
// copy, so that a base whose names are not in the order its files were
// written in costs no system call per file. Its size is fixed.
struct Batch {
  static constexpr std::size_t kEntries = 4096;
  static constexpr std::size_t kHeaderBytes = 1024 * 1024;
  static constexpr std::size_t kTextBytes = 1024 * 1024;
  static constexpr std::size_t kSweepBytes = 256 * 1024;
  struct Held {
    std::uint32_t at = 0, length = 0;  // into headerBytes or textBytes; length 0: read on its own
  };
  // How a file is held. The copy finds the parts of each file it reads
  // without a fault: its size and where its name, description and text lie
  // in the batch's bytes are held in place of its index record (as a
  // Found). A file held so is still read, to the fault seam, as one held as
  // records.
  enum class Form : std::uint8_t {
    kRecords,       // its index record, and its header and text where held
    kLive,          // found, without a text
    kLiveWithText,  // found, with its text
    kDeleted,       // found deleted
    kUnheld,        // from the copy, but past the batch's bytes: read on its own
  };
  struct Found {
    std::uint64_t size;
    const char* name;
    const char* description;
    const char* text;
    std::uint32_t nameLength, descriptionLength, textLength;
  };
  std::size_t first = 0, count = 0;  // the order's slots [first, first + count)
  bool indexHeld = false;            // false: each index record is read on its own
  bool textsSwept = false;           // the texts are read ahead at the batch's first that is wanted
  char index[kEntries][IndexLayout::kSize];
  Form forms[kEntries];
  platform::GatherItem wanted[kEntries];
  Held headers[kEntries];
  Held texts[kEntries];
  char headerBytes[kHeaderBytes];
  char textBytes[kTextBytes];
  char sweep[kSweepBytes];
};

static_assert(sizeof(Batch::Found) <= IndexLayout::kSize);

struct Area {
  std::string headersName, indexName, dataName;  // CODE.shd, .sid, .sdt
  platform::File headers, index, data;
  std::uint64_t headersSize = 0, indexSize = 0, dataSize = 0;
  platform::FileStamp headersStamp, indexStamp;  // taken under the lock
  BaseHeader base;
  std::uint32_t records = 0;  // whole .sid records read, at most total_files
  std::vector<OrderSlot> order;
  // The records the order passes over (numbered 0), ascending, while there
  // are at most kMostPassedOver: with them a slot's rank by record is known.
  static constexpr std::size_t kMostPassedOver = 4096;
  std::vector<std::uint32_t> passedOver;
  bool passedOverKnown = true;
  std::size_t next = 0;
  // .sid records read in runs, for the ordering passes.
  std::vector<char> window;
  std::uint32_t windowStart = 0, windowCount = 0;
  std::vector<char> buffer;  // one header record, then one text
  // Each file's index record, header and text read through a window, so a
  // base listed in the order it was written costs no system call per file.
  platform::ReadWindow indexReads, headerReads, dataReads;
  platform::MappedPtr<Batch> batch;  // allocated at the first open
  // An area of more than one batch is copied once (see smb_copy.h), in up to
  // kCopyParts parts at once, each part to a scratch file of its own; a
  // batch then reads its group back from each part's file.
  static constexpr std::size_t kCopyParts = 3;
  platform::ScratchGroups scratch[kCopyParts];
  std::size_t copyParts = 0;       // 0: no copy
  platform::WorkerThread placing;  // puts the order back after the copy
  bool copyDue = false;            // the copy is made at the first read of an entry
};

// Lets go of the area's scratch copy, if it has one.
void CloseCopy(Area& area);

// Puts slots whose keys are their places, 0 to n - 1 in any order, at
// their places: the order back after the slots went by record.
void PutInPlace(std::vector<OrderSlot>& slots);

// Puts the slots in record order, as a sort by record would, when their
// records are every record from 0 on but those of `passedOver` (ascending):
// each slot's place is then its record less the records passed over before
// it, and n swaps put every slot there. False, the slots still all there in
// some order, where two slots would take one place or one a place past the
// end.
bool PutByRecord(std::vector<OrderSlot>& slots, const std::vector<std::uint32_t>& passedOver);

// Opens `basePath` + ".shd" and ".sid", takes the shared lock (waiting up to
// `lockRetry` while the BBS holds its lock: error 5, "file base is busy"),
// checks the base header and orders the index. A base header that is short,
// of another kind, too old or a message base's is error 100 with a reason.
Failure OpenArea(std::string_view basePath, Area& area,
                 std::chrono::milliseconds lockRetry = platform::kLockRetryPeriod);

// Reads the next live file into `entry`; `done` is true, and `entry` left as
// it is, after the last. The first read of an area of more than one batch
// copies it to scratch files where they can be made (the .sdt is then
// opened there when a file has a text; where it does not open, each text is
// read at its file as ever), so the copy is made by whoever reads the
// entries. Deleted headers and records numbered 0 are passed over. The .sdt
// is opened at the first file with a text field. A header or data field
// outside its file or not made as a file's is error 100, the reason naming
// the offset.
Failure ReadEntry(Area& area, Entry& entry, bool& done);

// Reads the base header again: `changed` is set when its counts differ
// from those read at the open.
Failure NoteBaseChange(Area& area, bool& changed);

// Closes the area's files, which ends the lock.
Failure CloseArea(Area& area);
// Closes whatever is open, ignoring the results: after a failure.
void CloseAreaQuietly(Area& area);

}  // namespace fbpage::smb
