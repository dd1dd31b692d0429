#include "filebase/smb/smb_area.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "filebase/smb/smb_copy.h"
#include "filebase/smb/smb_text.h"
#include "platform/mapped_memory.h"
#include "platform/worker_thread.h"

namespace fbpage::smb {
namespace {

using platform::DamageAt;
using platform::IoStatus;
using platform::Place;

constexpr std::uint32_t kWindowRecords = 512;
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
      batch.wanted[wanted] = {std::uint64_t{area.order[i].record} * IndexLayout::kSize,
                              static_cast<std::uint32_t>(wanted)};
    }
  }
  // Many records lie all over a large index: its sweep is shared by helpers.
  platform::MappedPtr<platform::GatherHelpers> helpers;
  if (platform::GatherRecordsHelped(area.index, area.indexReads, helpers, batch.wanted, wanted, IndexLayout::kSize,
                                    &batch.index[0][0], true)) {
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
    platform::SortInBuckets(area.order.begin() + static_cast<std::ptrdiff_t>(outer->begin),
                            area.order.begin() + static_cast<std::ptrdiff_t>(outer->end),
                            [](const OrderSlot& slot) { return slot.key; }, kSlotBefore);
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
            const std::size_t pieceEnd = std::min(part + Batch::kEntries, runEnd);
            const Run piece{static_cast<std::uint32_t>(part), static_cast<std::uint32_t>(pieceEnd)};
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
    if (decoded.number != 0) {
      area.order.push_back(OrderSlot{FoldedKey(decoded.name, 0), record});
    } else if (area.passedOver.size() < Area::kMostPassedOver) {
      area.passedOver.push_back(record);
    } else {
      area.passedOverKnown = false;
    }
  }
  const Run all{0, static_cast<std::uint32_t>(area.order.size())};
  return Refine(area, &all, 1, 0);
}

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
  // The header has a text field: no place for it is a field past the end.
  std::uint64_t start = 0;
  std::size_t want = 0;
  if (!TextPlace(area, header, start, want)) {
    return Damage(Place::kReadDataField, area.dataName, "a data field runs past the end of the file", start);
  }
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

}  // namespace

std::string_view BeforeNul(std::string_view text) { return text.substr(0, text.find('\0')); }

std::string_view ShortPart(std::string_view text) { return text.substr(0, ShortText::kCapacity); }

bool TextPlace(const Area& area, const FileHeader& header, std::uint64_t& start, std::size_t& want) {
  if (!header.body) return false;
  start = std::uint64_t{header.fixed.dataOffset} + header.body->offset;
  if (start > area.dataSize || area.dataSize - start < header.body->length) return false;
  want = std::min<std::size_t>(header.body->length, kFieldBytesMax);
  return true;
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
      platform::Check(Place::kSizeBaseHeaders, platform::StampOf(area.headers, area.headersStamp), area.headersName));
  area.headersSize = area.headersStamp.size;
  FBPAGE_RETURN_IF_FAILED(
      platform::Check(Place::kSizeBaseIndex, platform::StampOf(area.index, area.indexStamp), area.indexName));
  area.indexSize = area.indexStamp.size;

  char bytes[BaseLayout::kSize];
  const std::size_t got = static_cast<std::size_t>(std::min<std::uint64_t>(area.headersSize, sizeof bytes));
  FBPAGE_RETURN_IF_FAILED(platform::Check(Place::kReadBaseHeader, platform::ReadAt(area.headers, 0, bytes, got),
                                          area.headersName));
  const BaseError error = DecodeBaseHeader(std::string_view(bytes, got), area.base);
  if (error != BaseError::kNone) area.base = {};
  if (error != BaseError::kNone) return DamageAt(Place::kReadBaseHeader, kDamaged, area.headersName, BaseErrorText(error));

  area.window.resize(std::size_t{kWindowRecords} * IndexLayout::kSize);
  area.buffer.resize(kBufferSize);
  area.order.clear();
  area.passedOver.clear();
  area.passedOverKnown = true;
  area.next = 0;
  area.windowStart = area.windowCount = 0;
  platform::EmptyWindow(area.indexReads);
  platform::EmptyWindow(area.headerReads);
  if (area.batch == nullptr) area.batch = platform::MakeMapped<Batch>();
  area.batch->first = area.batch->count = 0;
  FBPAGE_RETURN_IF_FAILED(OrderIndex(area));
  area.copyDue = true;
  return {};
}

Failure NoteBaseChange(Area& area, bool& changed) {
  char bytes[BaseLayout::kSize];
  std::size_t got = 0;
  FBPAGE_RETURN_IF_FAILED(platform::Check(
      Place::kRecheckBaseHeader, platform::ReadUpToAt(area.headers, 0, bytes, sizeof bytes, got), area.headersName));
  // A header that was whole at the open and is not now has changed; one
  // that was not whole then was the read's failure, unchanged or not.
  if (area.base.version == 0) return {};
  BaseHeader now;
  if (DecodeBaseHeader(std::string_view(bytes, got), now) != BaseError::kNone ||
      now.totalFiles != area.base.totalFiles || now.lastFile != area.base.lastFile) {
    changed = true;
  }
  return {};
}

Failure ReadEntry(Area& area, Entry& entry, bool& done) {
  if (area.copyDue) {
    area.copyDue = false;
    MakeCopy(area);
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

    // Copied before a text read into the same buffer replaces the header.
    entry.heldName.Assign(BeforeNul(header.subject ? *header.subject : index.name));
    entry.heldDescription.Assign(header.summary ? BeforeNul(*header.summary) : std::string_view());
    entry.fileName = entry.heldName.view();
    entry.description = entry.heldDescription.view();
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

