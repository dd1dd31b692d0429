#include "filebase/smb/smb_area.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>
#include <string>
#include <utility>

#include "filebase/smb/smb_text.h"
#include "platform/mapped_memory.h"
#include "platform/worker_thread.h"

namespace fbpage::smb {
namespace {

using platform::DamageAt;
using platform::IoStatus;
using platform::Place;

constexpr std::uint32_t kWindowRecords = 512;
constexpr std::size_t kFieldBytesMax = kTranslationWidth + kExtendedTextMax;
constexpr std::size_t kBufferSize = std::max<std::size_t>(0xFFFF, kFieldBytesMax);
constexpr IoStatus kDamaged{platform::kShortRead, 0};
// A text wanted by the read-ahead that it has not copied (yet).
constexpr std::uint32_t kUnheld = 0xFFFFFFFF;

Failure Damage(Place place, const std::string& name, std::string_view what, std::uint64_t offset) {
  return DamageAt(place, kDamaged, name, std::string(what) + " at offset " + std::to_string(offset));
}

// Reads .sid records [first, first + count) into the window.
Failure LoadWindow(Area& area, std::uint32_t first, std::uint32_t count) {
  const IoStatus status = platform::ReadAt(area.index, std::uint64_t{first} * IndexLayout::kSize, area.window.data(),
                                           std::size_t{count} * IndexLayout::kSize);
  FBPAGE_RETURN_IF_FAILED(platform::Check(Place::kReadBaseIndex, status, area.indexName));
  area.windowStart = first;
  area.windowCount = count;
  return {};
}

bool WindowHolds(const Area& area, std::uint32_t record) {
  return record >= area.windowStart && record - area.windowStart < area.windowCount;
}

IndexRecord WindowRecord(const Area& area, std::uint32_t record) {
  return DecodeIndexRecord(area.window.data() + std::size_t{record - area.windowStart} * IndexLayout::kSize);
}

// A function object, not a function, so that the sort inlines it.
constexpr auto kSlotBefore = [](const OrderSlot& a, const OrderSlot& b) {
  return (std::uint64_t{a.key} << 32 | a.record) < (std::uint64_t{b.key} << 32 | b.record);
};

// How many records from slot `from`'s on to read at once for the slots of
// [from, end), whose records ascend: up to the last slot that keeps the read
// dense (at most kDensity records per slot), so that a run spread thinly
// over a large index costs one record per slot, not a window.
std::uint32_t WindowSpan(const Area& area, std::size_t from, std::size_t end) {
  constexpr std::uint32_t kDensity = 8;
  const std::uint32_t first = area.order[from].record;
  std::uint32_t span = 1;
  for (std::size_t i = from + 1; i < end; ++i) {
    const std::uint32_t reach = area.order[i].record - first + 1;
    if (reach > kWindowRecords) break;
    if (reach <= kDensity * static_cast<std::uint32_t>(i - from + 1)) span = reach;
  }
  return span;
}

// Slots of the order whose names agree so far: order[begin, end).
struct Run {
  std::uint32_t begin, end;
};

// Gives the slots of runs[0, count), at most Batch::kEntries of them, their
// keys at `depth`: their .sid records gathered in one forward sweep, or,
// where that fails, read run by run through the ordering's window, so that
// a read that fails is reported.
Failure KeysAt(Area& area, const Run* runs, std::size_t count, std::size_t depth) {
  Batch& batch = *area.batch;
  std::size_t wanted = 0;
  for (const Run* run = runs; run != runs + count; ++run) {
    for (std::size_t i = run->begin; i < run->end; ++i, ++wanted) {
      batch.wanted[wanted] = {std::uint64_t{area.order[i].record} * IndexLayout::kSize, static_cast<std::uint32_t>(wanted)};
    }
  }
  if (platform::GatherRecords(area.index, area.indexReads, batch.wanted, wanted, IndexLayout::kSize, &batch.index[0][0],
                              true)) {
    std::size_t k = 0;
    for (const Run* run = runs; run != runs + count; ++run) {
      for (std::size_t i = run->begin; i < run->end; ++i) {
        area.order[i].key = FoldedKey(DecodeIndexRecord(batch.index[k++]).name, depth * 4);
      }
    }
    return {};
  }
  for (const Run* run = runs; run != runs + count; ++run) {
    for (std::size_t i = run->begin; i < run->end; ++i) {
      const std::uint32_t record = area.order[i].record;
      if (!WindowHolds(area, record)) FBPAGE_RETURN_IF_FAILED(LoadWindow(area, record, WindowSpan(area, i, run->end)));
      area.order[i].key = FoldedKey(WindowRecord(area, record).name, depth * 4);
    }
  }
  return {};
}

// Orders the slots of each of runs[0, count), whose names agree in their
// first 4 * `depth` folded bytes, by the next four, and so on down the runs
// that still agree. A key that ends in 0 holds the name's end: names that
// agree up to there are equal. The next keys of many runs are read at once,
// so that names agreeing in pairs all over a large index cost a sweep of it
// at each depth, not a read each.
Failure Refine(Area& area, const Run* runs, std::size_t count, std::size_t depth) {
  constexpr std::size_t kRunsAtOnce = Batch::kEntries / 2;
  const std::size_t nextDepth = depth + 1;
  Run pending[kRunsAtOnce];
  std::size_t held = 0, slots = 0;
  // The pending runs lie before any run still to be found, whose keys are
  // as yet untouched.
  const auto orderPending = [&]() -> Failure {
    if (held == 0) return {};
    FBPAGE_RETURN_IF_FAILED(KeysAt(area, pending, held, nextDepth));
    const std::size_t taken = held;
    held = slots = 0;
    return Refine(area, pending, taken, nextDepth);
  };
  for (const Run* outer = runs; outer != runs + count; ++outer) {
    platform::SortOnThreads(area.order.begin() + static_cast<std::ptrdiff_t>(outer->begin),
                            area.order.begin() + static_cast<std::ptrdiff_t>(outer->end), kSlotBefore);
    for (std::size_t run = outer->begin; run < outer->end;) {
      std::size_t runEnd = run + 1;
      while (runEnd < outer->end && area.order[runEnd].key == area.order[run].key) ++runEnd;
      const std::size_t size = runEnd - run;
      if (size > 1 && (area.order[run].key & 0xFF) != 0 && nextDepth * 4 < kIndexNameMax) {
        if (held == kRunsAtOnce || slots + size > Batch::kEntries) FBPAGE_RETURN_IF_FAILED(orderPending());
        if (size > Batch::kEntries) {
          // Too many for one sweep: its keys in parts, then the run is ordered alone.
          const Run whole{static_cast<std::uint32_t>(run), static_cast<std::uint32_t>(runEnd)};
          for (std::size_t part = run; part < runEnd; part += Batch::kEntries) {
            const Run piece{static_cast<std::uint32_t>(part), static_cast<std::uint32_t>(std::min(part + Batch::kEntries, runEnd))};
            FBPAGE_RETURN_IF_FAILED(KeysAt(area, &piece, 1, nextDepth));
          }
          FBPAGE_RETURN_IF_FAILED(Refine(area, &whole, 1, nextDepth));
        } else {
          pending[held++] = {static_cast<std::uint32_t>(run), static_cast<std::uint32_t>(runEnd)};
          slots += size;
        }
      }
      run = runEnd;
    }
  }
  return orderPending();
}

Failure OrderIndex(Area& area) {
  area.records = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(area.base.totalFiles, area.indexSize / IndexLayout::kSize));
  // Bounded by what the .sid holds, whatever total_files says.
  area.order.reserve(area.records);
  for (std::uint32_t record = 0; record < area.records; ++record) {
    if (!WindowHolds(area, record)) {
      FBPAGE_RETURN_IF_FAILED(LoadWindow(area, record, std::min(kWindowRecords, area.records - record)));
    }
    const IndexRecord decoded = WindowRecord(area, record);
    if (decoded.number != 0) area.order.push_back(OrderSlot{FoldedKey(decoded.name, 0), record});
  }
  const Run all{0, static_cast<std::uint32_t>(area.order.size())};
  return Refine(area, &all, 1, 0);
}

std::string_view BeforeNul(std::string_view text) { return text.substr(0, text.find('\0')); }

// A name or description as the page keeps it: its first 255 bytes.
std::string_view ShortPart(std::string_view text) { return text.substr(0, ShortText::kCapacity); }

// Copies the records wanted[0, count), sorted by offset, out of large
// forward reads of `file` into `out`, within `budget` bytes, noting each in
// held[slot]. `lengthOf(k, bytes)` is the length of record k, given its
// first `minimum` bytes. A record the reads do not hold whole, or one past
// the budget, is left to be read on its own.
template <typename LengthOf>
void Sweep(platform::File file, Batch& batch, std::size_t count, std::size_t minimum, char* out, std::size_t budget,
           Batch::Held* held, LengthOf lengthOf) {
  // Read past the last record a read reaches, for the rest of it; a stretch
  // no record is in is read over only when shorter than kSkipFrom, so the
  // bytes read stay within some 17 KiB a record however sparse the batch.
  constexpr std::size_t kTail = 1024;
  constexpr std::uint64_t kSkipFrom = 16 * 1024;
  std::size_t used = 0, atLeast = 0;
  for (std::size_t k = 0; k < count;) {
    const std::uint64_t start = batch.wanted[k].position;
    std::uint64_t reach = start + minimum + kTail;
    for (std::size_t j = k; j < count; ++j) {
      const std::uint64_t position = batch.wanted[j].position;
      if (position - start + minimum > Batch::kSweepBytes || position > reach + kSkipFrom) break;
      reach = std::max(reach, position + kTail);
    }
    const std::size_t want =
        std::min(Batch::kSweepBytes, std::max(static_cast<std::size_t>(reach - start), atLeast));
    atLeast = 0;
    std::size_t got = 0;
    if (!platform::ReadAheadAt(file, start, batch.sweep, want, got).ok()) return;
    while (k < count) {
      const std::size_t off = static_cast<std::size_t>(batch.wanted[k].position - start);
      if (off + minimum > got) {
        if (got < want) return;  // the file ends
        break;
      }
      const std::size_t length = std::max(minimum, lengthOf(k, batch.sweep + off));
      if (off + length > got) {
        if (length > Batch::kSweepBytes || got < want) {
          ++k;
          continue;
        }
        if (off == 0) atLeast = length;
        break;
      }
      if (budget - used < length) return;
      std::memcpy(out + used, batch.sweep + off, length);
      held[batch.wanted[k].slot] = {static_cast<std::uint32_t>(used), static_cast<std::uint32_t>(length)};
      used += length;
      ++k;
    }
  }
}

bool LoadGroup(Area& area);

// Reads ahead the index records and headers of the order's next files.
// Whatever cannot be read so is read on its own when its file comes, so a
// fault shows at its file.
void FillBatch(Area& area) {
  Batch& batch = *area.batch;
  batch.first = area.next;
  batch.count = std::min(Batch::kEntries, area.order.size() - area.next);
  const auto clear = [&batch] {
    for (std::size_t i = 0; i < batch.count; ++i) {
      batch.headers[i] = batch.texts[i] = {};
      batch.forms[i] = Batch::Form::kRecords;
    }
  };
  clear();
  if (area.copyParts != 0) {
    batch.indexHeld = batch.textsSwept = LoadGroup(area);
    // Let go of the copy with its last group, here rather than at the
    // page's end, where the system's freeing of it would hold up the page.
    if (batch.first + batch.count == area.order.size()) {
      area.placing.Join();
      platform::CloseScratchGroupsAside(area.scratch, Area::kCopyParts);
      area.copyParts = 0;
    }
    if (batch.indexHeld) return;
    clear();
  }
  area.placing.Join();
  for (std::size_t i = 0; i < batch.count; ++i) {
    batch.wanted[i] = {std::uint64_t{area.order[batch.first + i].record} * IndexLayout::kSize,
                       static_cast<std::uint32_t>(i)};
  }
  batch.textsSwept = false;
  batch.indexHeld = platform::GatherRecords(area.index, area.indexReads, batch.wanted, batch.count,
                                            IndexLayout::kSize, &batch.index[0][0], true);
  if (!batch.indexHeld) return;
  std::size_t count = 0;
  for (std::size_t i = 0; i < batch.count; ++i) {
    const std::uint64_t at = DecodeIndexRecord(batch.index[i]).headerOffset;
    if (at < area.base.headerOffset || at > area.headersSize || area.headersSize - at < HeaderLayout::kSize) continue;
    batch.wanted[count++] = {at, static_cast<std::uint32_t>(i)};
  }
  platform::SortByPosition(batch.wanted, count);
  Sweep(area.headers, batch, count, HeaderLayout::kSize, batch.headerBytes, Batch::kHeaderBytes, batch.headers,
        [](std::size_t, const char* bytes) { return std::size_t{Read16(bytes + HeaderLayout::kLengthOffset)}; });
}

// The extended text a file's header points to, as ReadExtendedText reads it:
// false when there is none or it is not wholly in the file.
bool TextPlace(const Area& area, const FileHeader& header, std::uint64_t& start, std::size_t& want) {
  if (!header.body) return false;
  start = std::uint64_t{header.fixed.dataOffset} + header.body->offset;
  if (start > area.dataSize || area.dataSize - start < header.body->length) return false;
  want = std::min<std::size_t>(header.body->length, kFieldBytesMax);
  return true;
}

// Reads ahead the texts of the batch's files from `slot` on whose headers
// are held, once the .sdt is open.
void SweepTexts(Area& area, std::size_t slot) {
  Batch& batch = *area.batch;
  batch.textsSwept = true;
  if (!batch.indexHeld) return;
  std::size_t count = 0;
  for (std::size_t i = slot; i < batch.count; ++i) {
    const Batch::Held held = batch.headers[i];
    FileHeader header;
    std::uint64_t start = 0;
    std::size_t want = 0;
    if (held.length == 0 ||
        DecodeFileHeader(std::string_view(batch.headerBytes + held.at, held.length), header) != HeaderError::kNone ||
        header.fixed.deleted() || !TextPlace(area, header, start, want)) {
      continue;
    }
    batch.texts[i].length = static_cast<std::uint32_t>(want);  // until the sweep: the length wanted
    batch.wanted[count++] = {start, static_cast<std::uint32_t>(i)};
  }
  platform::SortByPosition(batch.wanted, count);
  // The sweep learns each text's length from its mark, which it then overwrites.
  const auto lengthOf = [&batch](std::size_t k, const char*) {
    return std::size_t{batch.texts[batch.wanted[k].slot].length};
  };
  for (std::size_t k = 0; k < count; ++k) batch.texts[batch.wanted[k].slot].at = kUnheld;
  Sweep(area.data, batch, count, 1, batch.textBytes, Batch::kTextBytes, batch.texts, lengthOf);
  for (std::size_t k = 0; k < count; ++k) {
    Batch::Held& held = batch.texts[batch.wanted[k].slot];
    if (held.at == kUnheld) held = {};
  }
}

Failure ReadExtendedText(Area& area, const FileHeader& header, Entry& entry, std::size_t slot) {
  if (area.data.fd < 0) {
    FBPAGE_RETURN_IF_FAILED(
        platform::Check(Place::kOpenBaseData, platform::OpenForReading(area.dataName, area.data), area.dataName));
    FBPAGE_RETURN_IF_FAILED(
        platform::Check(Place::kSizeBaseData, platform::FileSize(area.data, area.dataSize), area.dataName));
    platform::EmptyWindow(area.dataReads);
  }
  const DataField& field = *header.body;
  const std::uint64_t start = std::uint64_t{header.fixed.dataOffset} + field.offset;
  if (start > area.dataSize || area.dataSize - start < field.length) {
    return Damage(Place::kReadDataField, area.dataName, "a data field runs past the end of the file", start);
  }
  const std::size_t want = std::min<std::size_t>(field.length, kFieldBytesMax);
  Batch& batch = *area.batch;
  if (!batch.textsSwept) SweepTexts(area, slot);
  const Batch::Held held = batch.indexHeld ? batch.texts[slot] : Batch::Held{};
  const char* bytes = area.buffer.data();
  IoStatus status;
  if (held.length == want) {
    bytes = batch.textBytes + held.at;
    status = platform::ReadHeld(area.data);
  } else {
    status = platform::ReadThroughWindowAt(area.data, area.dataReads, start, area.buffer.data(), want);
  }
  FBPAGE_RETURN_IF_NOT_OK(Place::kReadDataField, status, area.dataName);
  entry.extendedText = ExtendedText(std::string_view(bytes, want));
  return {};
}

// A file's run in its group: its slot in its batch with its form above it,
// then, for a file held as records, the bytes of its header and of its text
// held after its index record (0: not held, read at its file); for a live
// file found, the lengths of its name and description (a byte each) and of
// its text, then its size (8 bytes) and those bytes; for a deleted one
// nothing more.
constexpr std::size_t kRunHead = 12;
constexpr std::size_t kSizeWidth = 8;
constexpr std::size_t kChunkMax = platform::ReadWindow::kSize;  // read back through a window's buffer

void Put32(char* bytes, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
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

// The text of a file whose header is `header`, as ReadExtendedText reads it,
// or null; the .sdt is opened at the first file that has one.
const char* ScatterText(Area& area, PartReads& part, std::string_view header, DataOpening& opening, int& dataKnown,
                        std::size_t& length) {
  length = 0;
  FileHeader decoded;
  if (DecodeFileHeader(header, decoded) != HeaderError::kNone || decoded.fixed.deleted() || !decoded.body) return nullptr;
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

// The form ReadEntry would give a file from these bytes, with its parts,
// where it would find no fault in them; kRecords otherwise, and for a text
// not held, so that the file is read as ever. `header` holds its fixed
// part's length (at least the fixed part) of the bytes at its offset, which
// is within the file; `text` is its text as ReadExtendedText reads it.
Batch::Form FindParts(const Area& area, const IndexRecord& index, std::string_view header, const char* text,
                      std::size_t textLength, FoundParts& parts) {
  FixedPart fixed;
  const HeaderError fixedError = DecodeFixedPart(header.data(), fixed);
  if (fixedError == HeaderError::kBadId || fixedError == HeaderError::kBadType) return Batch::Form::kRecords;
  if (fixed.deleted()) return Batch::Form::kDeleted;
  if (fixedError != HeaderError::kNone || area.headersSize - index.headerOffset < fixed.length) {
    return Batch::Form::kRecords;
  }
  FileHeader decoded;
  if (DecodeFileHeader(header.substr(0, fixed.length), decoded) != HeaderError::kNone) return Batch::Form::kRecords;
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
  char* at = platform::PutInGroup(scratch, slot.key / Batch::kEntries, size);
  if (at == nullptr) {
    failed = true;
    return false;
  }
  Put32(at, static_cast<std::uint32_t>(slot.key % Batch::kEntries | static_cast<std::uint32_t>(form) << 16));
  Put32(at + 4, static_cast<std::uint32_t>(parts.name.size() | parts.description.size() << 8));
  Put32(at + 8, static_cast<std::uint32_t>(parts.text.size()));
  if (!live) return true;
  at += kRunHead;
  Put32(at, static_cast<std::uint32_t>(parts.size));
  Put32(at + 4, static_cast<std::uint32_t>(parts.size >> 32));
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
    const char* text = header == nullptr ? nullptr
                                         : ScatterText(area, part, std::string_view(header, headerLength), opening,
                                                       dataKnown, textLength);
    if (header != nullptr) {
      FoundParts parts;
      const Batch::Form form = FindParts(area, record, std::string_view(header, headerLength), text, textLength, parts);
      bool failed = false;
      if (form != Batch::Form::kRecords && PutFound(scratch, *slot, form, parts, failed)) continue;
      if (failed) return false;
    }
    // What does not fit a chunk is read at its file.
    if (kRunHead + sizeof index + headerLength + textLength > most) textLength = 0;
    if (kRunHead + sizeof index + headerLength > most) headerLength = 0;
    char* at = platform::PutInGroup(scratch, slot->key / Batch::kEntries, kRunHead + sizeof index + headerLength + textLength);
    if (at == nullptr) return false;
    Put32(at, static_cast<std::uint32_t>(slot->key % Batch::kEntries));
    Put32(at + 4, static_cast<std::uint32_t>(headerLength));
    Put32(at + 8, static_cast<std::uint32_t>(textLength));
    std::memcpy(at + kRunHead, index, sizeof index);
    if (headerLength != 0) std::memcpy(at + kRunHead + sizeof index, header, headerLength);
    if (textLength != 0) std::memcpy(at + kRunHead + sizeof index + headerLength, text, textLength);
  }
  return platform::WriteOutGroups(scratch);
}

// The parts an area's copy is made in: one for each kFilesPerPart files, as
// many as there are processors, at most Area::kCopyParts.
constexpr std::size_t kFilesPerPart = 2048;

std::size_t CopyParts(std::size_t files) {
  return std::max<std::size_t>(1, std::min({Area::kCopyParts, platform::UsableProcessors(), files / kFilesPerPart}));
}

// Copies the slots, gone by record, in `parts` parts, the first here and
// each other on a thread of its own (or here after the first, where no
// thread starts). The batch's memory is unused until the first batch:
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
  std::vector<PartReads> readers{{area.indexReads, area.headerReads, area.dataReads, area.buffer.data(), area.batch->sweep}};
  for (std::size_t p = 1; p < parts; ++p) {
    CopyPart& part = *own.emplace_back(platform::MakeMapped<CopyPart>());
    readers.push_back({part.indexReads, part.headerReads, part.dataReads, part.headerSpare, part.textSpare});
  }
  DataOpening opening;
  bool copied[Area::kCopyParts] = {};
  const auto copy = [&](std::size_t p) {
    const std::size_t first = area.order.size() * p / parts, last = area.order.size() * (p + 1) / parts;
    copied[p] = ScatterFiles(area, readers[p], area.scratch[p], area.order.data() + first, last - first, opening);
  };
  std::thread threads[Area::kCopyParts];
  bool started[Area::kCopyParts] = {};
  for (std::size_t p = 1; p < parts; ++p) started[p] = platform::StartWorkerThread(threads[p], [&copy, p] { copy(p); });
  copy(0);
  bool all = copied[0];
  for (std::size_t p = 1; p < parts; ++p) {
    if (started[p]) {
      threads[p].join();
    } else {
      copy(p);
    }
    all = all && copied[p];
  }
  if (!all) {
    for (std::size_t p = 0; p < parts; ++p) platform::CloseScratchGroups(area.scratch[p]);
    area.copyParts = 0;
  }
  return all;
}

// For an area of more than one batch: each batch would sweep the whole of
// the base's files for its files, so the files are copied to a scratch file
// once instead. Each slot's key, no longer needed once the order is made,
// becomes its place in the order while the slots go by record.
void Scatter(Area& area) {
  const std::size_t groups = (area.order.size() + Batch::kEntries - 1) / Batch::kEntries;
  if (groups < 2 || groups > platform::ScratchGroups::kMaxGroups) return;
  for (std::size_t i = 0; i < area.order.size(); ++i) area.order[i].key = static_cast<std::uint32_t>(i);
  platform::SortOnThreads(area.order.begin(), area.order.end(),
                          [](const OrderSlot& a, const OrderSlot& b) { return a.record < b.record; });
  CopyInParts(area, groups, CopyParts(area.order.size()));
  // The files of the copy's groups come back without their slots' records,
  // so their order is put back on a thread beside the reading; only a file
  // read on its own waits for it.
  if (!platform::StartWorkerThread(area.placing.thread, [&order = area.order] { PutInPlace(order); })) {
    PutInPlace(area.order);
  }
  platform::EmptyWindow(area.indexReads);
  platform::EmptyWindow(area.headerReads);
  platform::EmptyWindow(area.dataReads);
}

// Takes the batch's files from their group of the scratch file: true when
// every file's index record came back.
bool LoadGroup(Area& area) {
  Batch& batch = *area.batch;
  const std::size_t parts = area.copyParts;
  // Each part's file is read on a thread of its own into an emptied window's
  // buffer, its files' bytes going to its share of the batch's bytes.
  platform::ReadWindow* const buffers[Area::kCopyParts] = {&area.headerReads, &area.dataReads, &area.indexReads};
  struct Share {
    std::size_t records = 0;
    std::size_t headersUsed, headersEnd, textsUsed, textsEnd;
    bool read = false;
  };
  Share shares[Area::kCopyParts];
  for (std::size_t p = 0; p < parts; ++p) {
    platform::EmptyWindow(*buffers[p]);
    shares[p].headersUsed = Batch::kHeaderBytes * p / parts;
    shares[p].headersEnd = Batch::kHeaderBytes * (p + 1) / parts;
    shares[p].textsUsed = Batch::kTextBytes * p / parts;
    shares[p].textsEnd = Batch::kTextBytes * (p + 1) / parts;
  }
  // Bytes go to the batch while they fit the share.
  const auto hold = [](char* into, std::size_t& used, std::size_t end, const char* bytes, std::size_t length,
                       Batch::Held& held) {
    if (end - used < length) return false;
    if (length != 0) std::memcpy(into + used, bytes, length);
    held = {static_cast<std::uint32_t>(used), static_cast<std::uint32_t>(length)};
    used += length;
    return true;
  };
  const auto take = [&batch, &hold](Share& share, const char* runs, std::size_t size) {
    for (std::size_t at = 0; at + kRunHead <= size;) {
      const std::uint32_t head = Read32(runs + at);
      const std::size_t slot = head & 0xFFFF;
      const auto form = static_cast<Batch::Form>(head >> 16);
      const std::uint32_t lengths = Read32(runs + at + 4);
      const std::size_t textLength = Read32(runs + at + 8);
      const char* bytes = runs + at + kRunHead;
      if (slot >= batch.count) return false;
      ++share.records;
      if (form == Batch::Form::kRecords) {
        const std::size_t headerLength = lengths;
        at += kRunHead + IndexLayout::kSize + headerLength + textLength;
        if (at > size) return false;
        std::memcpy(batch.index[slot], bytes, IndexLayout::kSize);
        bytes += IndexLayout::kSize;
        if (headerLength != 0) {
          hold(batch.headerBytes, share.headersUsed, share.headersEnd, bytes, headerLength, batch.headers[slot]);
        }
        bytes += headerLength;
        if (textLength != 0) hold(batch.textBytes, share.textsUsed, share.textsEnd, bytes, textLength, batch.texts[slot]);
        continue;
      }
      if (form == Batch::Form::kDeleted) {
        at += kRunHead;
        batch.forms[slot] = form;
        continue;
      }
      if (form != Batch::Form::kLive && form != Batch::Form::kLiveWithText) return false;
      const std::size_t nameLength = lengths & 0xFF, descriptionLength = lengths >> 8 & 0xFF;
      at += kRunHead + kSizeWidth + nameLength + descriptionLength + textLength;
      if (at > size) return false;
      Batch::Found found{Read32(bytes) | std::uint64_t{Read32(bytes + 4)} << 32, {}, {}};
      bytes += kSizeWidth;
      const std::size_t headersBefore = share.headersUsed, textsBefore = share.textsUsed;
      if (hold(batch.headerBytes, share.headersUsed, share.headersEnd, bytes, nameLength, found.name) &&
          hold(batch.headerBytes, share.headersUsed, share.headersEnd, bytes + nameLength, descriptionLength,
               found.description) &&
          hold(batch.textBytes, share.textsUsed, share.textsEnd, bytes + nameLength + descriptionLength, textLength,
               batch.texts[slot])) {
        std::memcpy(batch.index[slot], &found, sizeof found);
        batch.forms[slot] = form;
      } else {
        share.headersUsed = headersBefore;
        share.textsUsed = textsBefore;
        batch.texts[slot] = {};
        batch.forms[slot] = Batch::Form::kUnheld;
      }
    }
    return true;
  };
  const std::size_t group = batch.first / Batch::kEntries;
  const auto load = [&](std::size_t p) {
    shares[p].read = platform::ReadGroup(area.scratch[p], group, buffers[p]->bytes,
                                         [&](const char* runs, std::size_t size) { return take(shares[p], runs, size); });
  };
  platform::JoinedThread threads[Area::kCopyParts];
  for (std::size_t p = 1; p < parts; ++p) {
    if (!platform::StartWorkerThread(threads[p].thread, [&load, p] { load(p); })) load(p);
  }
  load(0);
  std::size_t records = 0;
  bool read = true;
  for (std::size_t p = 0; p < parts; ++p) {
    threads[p].Join();
    records += shares[p].records;
    read = read && shares[p].read;
  }
  return read && records == batch.count;
}

// The entry of a found file, read to the fault seam as one held as records
// is: its index record, its header's fixed part, for a live file its fields
// and, with a text, the text. A deleted file is `passedOver`.
Failure TakeFound(Area& area, std::size_t slot, Batch::Form form, Entry& entry, bool& passedOver) {
  FBPAGE_RETURN_IF_NOT_OK(Place::kReadBaseIndex, platform::ReadHeld(area.index), area.indexName);
  FBPAGE_RETURN_IF_NOT_OK(Place::kReadFileHeader, platform::ReadHeld(area.headers), area.headersName);
  passedOver = form == Batch::Form::kDeleted;
  if (passedOver) return {};
  FBPAGE_RETURN_IF_NOT_OK(Place::kReadHeaderFields, platform::ReadHeld(area.headers), area.headersName);
  const Batch& batch = *area.batch;
  Batch::Found found;
  std::memcpy(&found, batch.index[slot], sizeof found);
  entry.fileName = std::string_view(batch.headerBytes + found.name.at, found.name.length);
  entry.description = std::string_view(batch.headerBytes + found.description.at, found.description.length);
  entry.size = found.size;
  entry.extendedText = {};
  if (form == Batch::Form::kLiveWithText) {
    FBPAGE_RETURN_IF_NOT_OK(Place::kReadDataField, platform::ReadHeld(area.data), area.dataName);
    entry.extendedText = std::string_view(batch.textBytes + batch.texts[slot].at, batch.texts[slot].length);
  }
  return {};
}

}  // namespace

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

Failure OpenArea(std::string_view basePath, Area& area, std::chrono::milliseconds lockRetry) {
  CloseCopy(area);
  const std::string base(platform::UsableName(basePath));
  area.headersName = base + ".shd";
  area.indexName = base + ".sid";
  area.dataName = base + ".sdt";
  FBPAGE_RETURN_IF_FAILED(platform::Check(Place::kOpenBaseHeaders,
                                          platform::OpenForReading(area.headersName, area.headers), area.headersName));
  FBPAGE_RETURN_IF_FAILED(
      platform::Check(Place::kOpenBaseIndex, platform::OpenForReading(area.indexName, area.index), area.indexName));
  const IoStatus locked = platform::LockSharedRange(area.headers, 0, BaseLayout::kSize, lockRetry);
  if (!locked.ok()) {
    if (locked.osErrno == 0) return DamageAt(Place::kLockBaseHeaders, locked, area.headersName, "file base is busy");
    return platform::FailureAt(Place::kLockBaseHeaders, locked, area.headersName);
  }
  FBPAGE_RETURN_IF_FAILED(
      platform::Check(Place::kSizeBaseHeaders, platform::FileSize(area.headers, area.headersSize), area.headersName));
  FBPAGE_RETURN_IF_FAILED(
      platform::Check(Place::kSizeBaseIndex, platform::FileSize(area.index, area.indexSize), area.indexName));

  char bytes[BaseLayout::kSize];
  const std::size_t got = static_cast<std::size_t>(std::min<std::uint64_t>(area.headersSize, sizeof bytes));
  FBPAGE_RETURN_IF_FAILED(platform::Check(Place::kReadBaseHeader, platform::ReadAt(area.headers, 0, bytes, got),
                                          area.headersName));
  const BaseError error = DecodeBaseHeader(std::string_view(bytes, got), area.base);
  if (error != BaseError::kNone) return DamageAt(Place::kReadBaseHeader, kDamaged, area.headersName, BaseErrorText(error));

  area.window.resize(std::size_t{kWindowRecords} * IndexLayout::kSize);
  area.buffer.resize(kBufferSize);
  area.order.clear();
  area.next = 0;
  area.windowStart = area.windowCount = 0;
  platform::EmptyWindow(area.indexReads);
  platform::EmptyWindow(area.headerReads);
  if (area.batch == nullptr) area.batch = std::make_unique_for_overwrite<Batch>();
  area.batch->first = area.batch->count = 0;
  FBPAGE_RETURN_IF_FAILED(OrderIndex(area));
  area.copyDue = true;
  return {};
}

Failure ReadEntry(Area& area, Entry& entry, bool& done) {
  if (area.copyDue) {
    area.copyDue = false;
    Scatter(area);
  }
  Batch& batch = *area.batch;
  while (area.next < area.order.size()) {
    if (area.next - batch.first >= batch.count) FillBatch(area);
    const std::size_t slot = area.next - batch.first;
    const std::size_t place = area.next++;
    const Batch::Form form = batch.indexHeld ? batch.forms[slot] : Batch::Form::kRecords;
    if (form != Batch::Form::kRecords && form != Batch::Form::kUnheld) {
      bool passedOver = false;
      FBPAGE_RETURN_IF_FAILED(TakeFound(area, slot, form, entry, passedOver));
      if (passedOver) continue;
      done = false;
      return {};
    }
    char indexBytes[IndexLayout::kSize];
    const char* indexHeld = indexBytes;
    IoStatus status;
    if (form == Batch::Form::kRecords && batch.indexHeld) {
      indexHeld = batch.index[slot];
      status = platform::ReadHeld(area.index);
    } else {
      area.placing.Join();
      status = platform::ReadThroughWindowAt(area.index, area.indexReads,
                                             std::uint64_t{area.order[place].record} * IndexLayout::kSize, indexBytes,
                                             sizeof indexBytes);
    }
    FBPAGE_RETURN_IF_NOT_OK(Place::kReadBaseIndex, status, area.indexName);
    const IndexRecord index = DecodeIndexRecord(indexHeld);

    const std::uint64_t at = index.headerOffset;
    if (at < area.base.headerOffset) {
      return Damage(Place::kFindFileHeader, area.headersName, "a file header before the first header", at);
    }
    if (at > area.headersSize || area.headersSize - at < HeaderLayout::kSize) {
      return Damage(Place::kFindFileHeader, area.headersName, "a file header past the end of the file", at);
    }
    // A header read ahead holds its fields whole; each read of it is still
    // one for the fault seam.
    const Batch::Held held = batch.indexHeld ? batch.headers[slot] : Batch::Held{};
    char* bytes = held.length != 0 ? batch.headerBytes + held.at : area.buffer.data();
    const auto readHeader = [&](std::uint64_t position, char* into, std::size_t want) {
      return held.length != 0 ? platform::ReadHeld(area.headers)
                              : platform::ReadThroughWindowAt(area.headers, area.headerReads, position, into, want);
    };
    FBPAGE_RETURN_IF_NOT_OK(Place::kReadFileHeader, readHeader(at, bytes, HeaderLayout::kSize), area.headersName);
    FixedPart fixed;
    const HeaderError fixedError = DecodeFixedPart(bytes, fixed);
    if (fixedError == HeaderError::kBadId || fixedError == HeaderError::kBadType) {
      return Damage(Place::kReadFileHeader, area.headersName, HeaderErrorText(fixedError), at);
    }
    if (fixed.deleted()) continue;
    if (fixedError != HeaderError::kNone) {
      return Damage(Place::kReadFileHeader, area.headersName, HeaderErrorText(fixedError), at);
    }
    if (area.headersSize - at < fixed.length) {
      return Damage(Place::kReadHeaderFields, area.headersName, "a file header runs past the end of the file", at);
    }
    FBPAGE_RETURN_IF_NOT_OK(Place::kReadHeaderFields,
                            readHeader(at + HeaderLayout::kSize, bytes + HeaderLayout::kSize,
                                       fixed.length - HeaderLayout::kSize),
                            area.headersName);
    FileHeader header;
    const HeaderError error = DecodeFileHeader(std::string_view(bytes, fixed.length), header);
    if (error != HeaderError::kNone) {
      return Damage(Place::kReadHeaderFields, area.headersName, HeaderErrorText(error), at);
    }

    entry.fileName = ShortPart(BeforeNul(header.subject ? *header.subject : index.name));
    entry.description = ShortPart(header.summary ? BeforeNul(*header.summary) : std::string_view());
    entry.size = index.size;
    entry.extendedText = {};
    if (header.body) FBPAGE_RETURN_IF_FAILED(ReadExtendedText(area, header, entry, slot));
    done = false;
    return {};
  }
  done = true;
  return {};
}

Failure CloseArea(Area& area) {
  Failure first;
  const auto close = [&first](platform::File& file, Place place, const std::string& name) {
    if (file.fd < 0) return;
    const Failure failure = platform::Check(place, platform::Close(file), name);
    if (!first.failed()) first = failure;
  };
  CloseCopy(area);  // a copy only: nothing to report
  close(area.data, Place::kCloseBaseData, area.dataName);
  close(area.index, Place::kCloseBaseIndex, area.indexName);
  close(area.headers, Place::kCloseBaseHeaders, area.headersName);
  return first;
}

void CloseAreaQuietly(Area& area) {
  CloseCopy(area);
  platform::CloseQuietly(area.data);
  platform::CloseQuietly(area.index);
  platform::CloseQuietly(area.headers);
}

}  // namespace fbpage::smb

