#include "filebase/smb/smb_copy.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "filebase/smb/smb_text.h"
#include "platform/mapped_memory.h"
#include "platform/worker_thread.h"

namespace fbpage::smb {
namespace {

using platform::IoStatus;
using platform::Place;

// A file's run in its group: its slot in its batch with its form above it,
// then, for a file held as records, the bytes of its header and of its text
// held after its index record (0: not held, read at its file); for a live
// file found, the lengths of its name and description (a byte each) and of
// its text, then its size (8 bytes) and those bytes; for a deleted one
// nothing more.
constexpr std::size_t kRunHead = 12;
constexpr std::size_t kSizeWidth = 8;
constexpr std::size_t kChunkMax = platform::ReadWindow::kSize;  // read back through a window's buffer

// Puts a run of `size` bytes (its head included) into the group of its
// slot, its head written: where the rest of it goes, or null when a write
// fails.
char* PutRun(platform::ScratchGroups& scratch, const OrderSlot& slot, Batch::Form form, std::uint32_t lengths,
             std::uint32_t textLength, std::size_t size) {
  char* at = platform::PutInGroup(scratch, slot.key / Batch::kEntries, size);
  if (at == nullptr) return nullptr;
  Write32(at, static_cast<std::uint32_t>(slot.key % Batch::kEntries | static_cast<std::uint32_t>(form) << 16));
  Write32(at + 4, lengths);
  Write32(at + 8, textLength);
  return at + kRunHead;
}

// A share of the scratch copy: the files of a stretch of the index, read
// through windows of its own, put into groups of a scratch file of its own,
// so that the shares are copied on threads at once. The first part reads
// through the area's windows and buffers; each other through a CopyPart.
struct PartReads {
  platform::ReadWindow& indexReads;
  platform::ReadWindow& headerReads;
  platform::ReadWindow& dataReads;
  char* headerSpare;  // kBufferSize bytes
  char* textSpare;    // kFieldBytesMax bytes
};

// The batch's sweep buffer is the first part's text spare.
static_assert(Batch::kSweepBytes >= kFieldBytesMax);

struct CopyPart {
  platform::ReadWindow indexReads, headerReads, dataReads;
  char headerSpare[kBufferSize];
  char textSpare[kFieldBytesMax];
};

// The .sdt's opening, shared by the parts: the first that needs it tries.
struct DataOpening {
  std::mutex lock;
  bool tried = false;
};

// The header of a file as the batch's sweep holds it: its fixed part's
// length (at least the fixed part), or null where it is not in the file.
const char* ScatterHeader(const Area& area, PartReads& part, const IndexRecord& index, std::size_t& length) {
  const std::uint64_t at = index.headerOffset;
  length = 0;
  if (at < area.base.headerOffset || at > area.headersSize || area.headersSize - at < HeaderLayout::kSize) return nullptr;
  const char* fixed =
      platform::ReadAheadThroughWindow(area.headers, part.headerReads, at, HeaderLayout::kSize, part.headerSpare);
  if (fixed == nullptr) return nullptr;
  const std::size_t wanted = std::max<std::size_t>(HeaderLayout::kSize, Read16(fixed + HeaderLayout::kLengthOffset));
  if (area.headersSize - at < wanted) return nullptr;
  const char* whole = platform::ReadAheadThroughWindow(area.headers, part.headerReads, at, wanted, part.headerSpare);
  if (whole != nullptr) length = wanted;
  return whole;
}

// Whether the .sdt is open, the first part that asks trying to open it;
// `known` keeps a part from asking again.
bool DataOpen(Area& area, DataOpening& opening, int& known) {
  if (known == 0) {
    const std::lock_guard hold(opening.lock);
    if (!opening.tried) {
      opening.tried = true;
      if (!platform::OpenForReading(area.dataName, area.data).ok() ||
          !platform::FileSize(area.data, area.dataSize).ok()) {
        platform::CloseQuietly(area.data);
      }
    }
    known = area.data.fd >= 0 ? 1 : -1;
  }
  return known > 0;
}

// The text of a file whose header decoded as `decoded`, as ReadExtendedText
// reads it, or null; the .sdt is opened at the first file that has one.
const char* ScatterText(Area& area, PartReads& part, const FileHeader& decoded, DataOpening& opening, int& dataKnown,
                        std::size_t& length) {
  length = 0;
  if (!decoded.body || decoded.fixed.deleted()) return nullptr;
  if (!DataOpen(area, opening, dataKnown)) return nullptr;
  std::uint64_t start = 0;
  std::size_t want = 0;
  if (!TextPlace(area, decoded, start, want)) return nullptr;
  const char* text = platform::ReadAheadThroughWindow(area.data, part.dataReads, start, want, part.textSpare);
  if (text != nullptr) length = want;
  return text;
}

// A live file's parts as ReadEntry makes them.
struct FoundParts {
  std::uint64_t size = 0;
  std::string_view name, description, text;
};

// The form ReadEntry would give a file, with its parts, where it would find
// no fault in it; kRecords otherwise, and for a text not held, so that the
// file is read as ever. `decoded` is its header as DecodeFileHeader gave it,
// with `error`, from its fixed part's length (at least the fixed part) of
// the bytes at its offset, which is within the file; `text` is its text as
// ReadExtendedText reads it.
Batch::Form FindParts(const Area& area, const IndexRecord& index, HeaderError error, const FileHeader& decoded,
                      const char* text, std::size_t textLength, FoundParts& parts) {
  // The fixed part's faults come first, then a deleted file, then the rest.
  if (error == HeaderError::kBadId || error == HeaderError::kBadType) return Batch::Form::kRecords;
  if (decoded.fixed.deleted()) return Batch::Form::kDeleted;
  if (error != HeaderError::kNone || area.headersSize - index.headerOffset < decoded.fixed.length) {
    return Batch::Form::kRecords;
  }
  parts.name = ShortPart(BeforeNul(decoded.subject ? *decoded.subject : index.name));
  parts.description = ShortPart(decoded.summary ? BeforeNul(*decoded.summary) : std::string_view());
  parts.size = index.size;
  if (!decoded.body) return Batch::Form::kLive;
  if (text == nullptr) return Batch::Form::kRecords;
  parts.text = ExtendedText(std::string_view(text, textLength));
  return Batch::Form::kLiveWithText;
}

// Puts a found file's run into its group: false where it does not fit a
// chunk (it is then put as records) or a write fails (`failed`).
bool PutFound(platform::ScratchGroups& scratch, const OrderSlot& slot, Batch::Form form, const FoundParts& parts,
              bool& failed) {
  const bool live = form != Batch::Form::kDeleted;
  const std::size_t size =
      kRunHead + (live ? kSizeWidth + parts.name.size() + parts.description.size() + parts.text.size() : 0);
  if (size > scratch.room - platform::ScratchGroups::kChunkHead) return false;
  char* at = PutRun(scratch, slot, form, static_cast<std::uint32_t>(parts.name.size() | parts.description.size() << 8),
                    static_cast<std::uint32_t>(parts.text.size()), size);
  if (at == nullptr) {
    failed = true;
    return false;
  }
  if (!live) return true;
  Write32(at, static_cast<std::uint32_t>(parts.size));
  Write32(at + 4, static_cast<std::uint32_t>(parts.size >> 32));
  at += kSizeWidth;
  for (const std::string_view bytes : {parts.name, parts.description, parts.text}) {
    if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
    at += bytes.size();
  }
  return true;
}

// Copies the files of `slots`, taken in index order, into `scratch`, each
// to its group: the parts of each file found sound, the records of every
// other. Gives false where a read or a write fails.
bool ScatterFiles(Area& area, PartReads& part, platform::ScratchGroups& scratch, const OrderSlot* slots,
                  std::size_t count, DataOpening& opening) {
  const std::size_t most = scratch.room - platform::ScratchGroups::kChunkHead;
  int dataKnown = 0;
  for (const OrderSlot* slot = slots; slot != slots + count; ++slot) {
    const char* sid = platform::ReadAheadThroughWindow(area.index, part.indexReads,
                                                       std::uint64_t{slot->record} * IndexLayout::kSize,
                                                       IndexLayout::kSize, part.headerSpare);
    if (sid == nullptr) return false;
    char index[IndexLayout::kSize];
    std::memcpy(index, sid, sizeof index);
    const IndexRecord record = DecodeIndexRecord(index);
    std::size_t headerLength = 0, textLength = 0;
    const char* header = ScatterHeader(area, part, record, headerLength);
    const char* text = nullptr;
    if (header != nullptr) {
      FileHeader decoded;
      const HeaderError error = DecodeFileHeader(std::string_view(header, headerLength), decoded);
      if (error == HeaderError::kNone) text = ScatterText(area, part, decoded, opening, dataKnown, textLength);
      FoundParts parts;
      const Batch::Form form = FindParts(area, record, error, decoded, text, textLength, parts);
      bool failed = false;
      if (form != Batch::Form::kRecords && PutFound(scratch, *slot, form, parts, failed)) continue;
      if (failed) return false;
    }
    // What does not fit a chunk is read at its file.
    if (kRunHead + sizeof index + headerLength + textLength > most) textLength = 0;
    if (kRunHead + sizeof index + headerLength > most) headerLength = 0;
    char* at = PutRun(scratch, *slot, Batch::Form::kRecords, static_cast<std::uint32_t>(headerLength),
                      static_cast<std::uint32_t>(textLength), kRunHead + sizeof index + headerLength + textLength);
    if (at == nullptr) return false;
    std::memcpy(at, index, sizeof index);
    if (headerLength != 0) std::memcpy(at + sizeof index, header, headerLength);
    if (textLength != 0) std::memcpy(at + sizeof index + headerLength, text, textLength);
  }
  return platform::WriteOutGroups(scratch);
}

// The parts an area's copy is made in: one for each kFilesPerPart files, as
// many as there are processors, at most Area::kCopyParts.
constexpr std::size_t kFilesPerPart = 2048;

std::size_t CopyParts(std::size_t files) {
  return std::max<std::size_t>(1, std::min({Area::kCopyParts, platform::UsableProcessors(), files / kFilesPerPart}));
}

// Copies the slots, gone by record, in `parts` parts at once
// (RunInParts). The batch's memory is unused until the first batch:
// false, with nothing open, where a scratch file cannot be made or a read
// or write fails.
bool CopyInParts(Area& area, std::size_t groups, std::size_t parts) {
  // The parts share the batch's header bytes for their groups' buffers, so
  // that the memory of a copy is the same whatever the area's size.
  const std::size_t share = Batch::kHeaderBytes / parts;
  for (std::size_t p = 0; p < parts; ++p) {
    if (!platform::OpenScratchGroups(area.scratch[p], groups, area.batch->headerBytes + p * share,
                                     std::min(kChunkMax, share / groups))) {
      for (std::size_t q = 0; q < p; ++q) platform::CloseScratchGroups(area.scratch[q]);
      return false;
    }
  }
  area.copyParts = parts;
  std::vector<platform::MappedPtr<CopyPart>> own;
  std::vector<PartReads> readers{
      {area.indexReads, area.headerReads, area.dataReads, area.buffer.data(), area.batch->sweep}};
  for (std::size_t p = 1; p < parts; ++p) {
    CopyPart& part = *own.emplace_back(platform::MakeMapped<CopyPart>());
    readers.push_back({part.indexReads, part.headerReads, part.dataReads, part.headerSpare, part.textSpare});
  }
  DataOpening opening;
  bool copied[Area::kCopyParts] = {};
  platform::RunInParts(parts, [&](std::size_t p) {
    const std::size_t first = area.order.size() * p / parts, last = area.order.size() * (p + 1) / parts;
    copied[p] = ScatterFiles(area, readers[p], area.scratch[p], area.order.data() + first, last - first, opening);
  });
  const bool all = std::all_of(copied, copied + parts, [](bool done) { return done; });
  if (!all) {
    for (std::size_t p = 0; p < parts; ++p) platform::CloseScratchGroups(area.scratch[p]);
    area.copyParts = 0;
  }
  return all;
}

}  // namespace

// Each slot's key, no longer needed once the order is made, becomes its
// place in the order while the slots go by record.
void MakeCopy(Area& area) {
  const std::size_t groups = (area.order.size() + Batch::kEntries - 1) / Batch::kEntries;
  if (groups < 2 || groups > platform::ScratchGroups::kMaxGroups) return;
  for (std::size_t i = 0; i < area.order.size(); ++i) area.order[i].key = static_cast<std::uint32_t>(i);
  if (!area.passedOverKnown || !PutByRecord(area.order, area.passedOver)) {
    platform::SortOnThreads(area.order.begin(), area.order.end(),
                            [](const OrderSlot& a, const OrderSlot& b) { return a.record < b.record; });
  }
  CopyInParts(area, groups, CopyParts(area.order.size()));
  // The files of the copy's groups come back without their slots' records,
  // so their order is put back on a thread beside the reading; only a file
  // read on its own waits for it.
  if (!platform::StartWorkerThread(area.placing, [&order = area.order] { PutInPlace(order); })) {
    PutInPlace(area.order);
  }
  platform::EmptyWindow(area.indexReads);
  platform::EmptyWindow(area.headerReads);
  platform::EmptyWindow(area.dataReads);
}

namespace {

// A stretch of the batch's bytes that chunks are read into, in headerBytes
// or in textBytes.
struct Region {
  char* bytes;
  std::size_t size;
  bool inHeaders;
};

// The regions of part p of `parts`: its share of the batch's header and
// text bytes taken as one stretch, at most one region in each.
std::size_t RegionsOf(Batch& batch, std::size_t p, std::size_t parts, Region* regions) {
  constexpr std::size_t kAll = Batch::kHeaderBytes + Batch::kTextBytes;
  const std::size_t from = kAll * p / parts, to = kAll * (p + 1) / parts;
  std::size_t count = 0;
  if (from < Batch::kHeaderBytes) {
    regions[count++] = {batch.headerBytes + from, std::min(to, Batch::kHeaderBytes) - from, true};
  }
  if (to > Batch::kHeaderBytes) {
    const std::size_t start = std::max(from, Batch::kHeaderBytes) - Batch::kHeaderBytes;
    regions[count++] = {batch.textBytes + start, to - Batch::kHeaderBytes - start, false};
  }
  return count;
}

// Takes the runs of one chunk, read into `region` (null: into a buffer of
// its own, from which nothing is held): a found file's parts where they
// lie, a file's records with its header and text where they lie in the
// batch's header and text bytes; a found file read into no region is read
// at its place.
bool TakeRuns(Batch& batch, const Region* region, const char* runs, std::size_t size, std::size_t& records) {
  for (std::size_t at = 0; at + kRunHead <= size;) {
    const std::uint32_t head = Read32(runs + at);
    const std::size_t slot = head & 0xFFFF;
    const auto form = static_cast<Batch::Form>(head >> 16);
    const std::uint32_t lengths = Read32(runs + at + 4);
    const std::size_t textLength = Read32(runs + at + 8);
    const char* bytes = runs + at + kRunHead;
    if (slot >= batch.count) return false;
    ++records;
    if (form == Batch::Form::kRecords) {
      const std::size_t headerLength = lengths;
      at += kRunHead + IndexLayout::kSize + headerLength + textLength;
      if (at > size) return false;
      std::memcpy(batch.index[slot], bytes, IndexLayout::kSize);
      const char* header = bytes + IndexLayout::kSize;
      const char* text = header + headerLength;
      if (region != nullptr && region->inHeaders && headerLength != 0) {
        batch.headers[slot] = {static_cast<std::uint32_t>(header - batch.headerBytes),
                               static_cast<std::uint32_t>(headerLength)};
      }
      if (region != nullptr && !region->inHeaders && textLength != 0) {
        batch.texts[slot] = {static_cast<std::uint32_t>(text - batch.textBytes), static_cast<std::uint32_t>(textLength)};
      }
      continue;
    }
    if (form == Batch::Form::kDeleted) {
      at += kRunHead;
      batch.forms[slot] = form;
      continue;
    }
    if (form != Batch::Form::kLive && form != Batch::Form::kLiveWithText) return false;
    const std::uint32_t nameLength = lengths & 0xFF, descriptionLength = lengths >> 8 & 0xFF;
    at += kRunHead + kSizeWidth + nameLength + descriptionLength + textLength;
    if (at > size) return false;
    if (region == nullptr) {
      batch.forms[slot] = Batch::Form::kUnheld;
      continue;
    }
    const char* name = bytes + kSizeWidth;
    const Batch::Found found{Read32(bytes) | std::uint64_t{Read32(bytes + 4)} << 32,
                             name,
                             name + nameLength,
                             name + nameLength + descriptionLength,
                             nameLength,
                             descriptionLength,
                             static_cast<std::uint32_t>(textLength)};
    std::memcpy(batch.index[slot], &found, sizeof found);
    batch.forms[slot] = form;
  }
  return true;
}

}  // namespace

bool LoadGroup(Area& area) {
  Batch& batch = *area.batch;
  const std::size_t parts = area.copyParts;
  // Each part's file is read on a thread of its own, its chunks one after
  // another into its share of the batch's bytes, where their files' bytes
  // then stay; chunks past the share go through an emptied window's buffer.
  platform::ReadWindow* const buffers[Area::kCopyParts] = {&area.headerReads, &area.dataReads, &area.indexReads};
  std::size_t records[Area::kCopyParts] = {};
  bool read[Area::kCopyParts] = {};
  const std::size_t group = batch.first / Batch::kEntries;
  const auto load = [&](std::size_t p) {
    const platform::ScratchGroups& scratch = area.scratch[p];
    Region regions[2];
    const std::size_t count = RegionsOf(batch, p, parts, regions);
    std::size_t r = 0, used = 0;
    const auto place = [&]() -> char* {
      while (r < count && regions[r].size - used < scratch.room) {
        ++r;
        used = 0;
      }
      return r < count ? regions[r].bytes + used : buffers[p]->bytes;
    };
    const auto take = [&](const char* runs, std::size_t size) {
      const Region* region = r < count ? &regions[r] : nullptr;
      if (region != nullptr) used += platform::ScratchGroups::kChunkHead + size;
      return TakeRuns(batch, region, runs, size, records[p]);
    };
    read[p] = platform::ReadGroupInPlace(scratch, group, place, take);
  };
  for (std::size_t p = 0; p < parts; ++p) platform::EmptyWindow(*buffers[p]);
  platform::RunInParts(parts, load);
  std::size_t all = 0;
  bool whole = true;
  for (std::size_t p = 0; p < parts; ++p) {
    all += records[p];
    whole = whole && read[p];
  }
  return whole && all == batch.count;
}

Failure TakeFound(Area& area, std::size_t slot, Batch::Form form, Entry& entry, bool& passedOver) {
  FBPAGE_RETURN_IF_NOT_OK(Place::kReadBaseIndex, platform::ReadHeld(area.index), area.indexName);
  FBPAGE_RETURN_IF_NOT_OK(Place::kReadFileHeader, platform::ReadHeld(area.headers), area.headersName);
  passedOver = form == Batch::Form::kDeleted;
  if (passedOver) return {};
  FBPAGE_RETURN_IF_NOT_OK(Place::kReadHeaderFields, platform::ReadHeld(area.headers), area.headersName);
  const Batch& batch = *area.batch;
  Batch::Found found;
  std::memcpy(&found, batch.index[slot], sizeof found);
  // The batch holds them until its next group: past the entry's use. Their
  // lengths, a byte each, keep them to what the page keeps.
  entry.fileName = std::string_view(found.name, found.nameLength);
  entry.description = std::string_view(found.description, found.descriptionLength);
  entry.size = found.size;
  entry.extendedText = {};
  if (form == Batch::Form::kLiveWithText) {
    FBPAGE_RETURN_IF_NOT_OK(Place::kReadDataField, platform::ReadHeld(area.data), area.dataName);
    entry.extendedText = std::string_view(found.text, found.textLength);
  }
  return {};
}

void CloseCopy(Area& area) {
  area.placing.Join();
  for (platform::ScratchGroups& scratch : area.scratch) platform::CloseScratchGroups(scratch);
  area.copyParts = 0;
}

void PutInPlace(std::vector<OrderSlot>& slots) {
  // Each swap puts a slot at its place for good: n swaps at most, not a sort.
  for (std::size_t i = 0; i < slots.size(); ++i) {
    while (slots[i].key != i) std::swap(slots[i], slots[slots[i].key]);
  }
}

bool PutByRecord(std::vector<OrderSlot>& slots, const std::vector<std::uint32_t>& passedOver) {
  const auto placeOf = [&passedOver](const OrderSlot& slot) -> std::size_t {
    if (passedOver.empty()) return slot.record;
    const auto before = std::lower_bound(passedOver.begin(), passedOver.end(), slot.record) - passedOver.begin();
    return slot.record - static_cast<std::size_t>(before);
  };
  for (std::size_t i = 0; i < slots.size(); ++i) {
    for (std::size_t to = placeOf(slots[i]); to != i; to = placeOf(slots[i])) {
      if (to >= slots.size() || placeOf(slots[to]) == to) return false;
      std::swap(slots[i], slots[to]);
    }
  }
  return true;
}

}  // namespace fbpage::smb
