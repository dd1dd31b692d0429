#include "filebase/smb/smb_area.h"

#include <algorithm>
#include <string>

#include "filebase/smb/smb_text.h"

namespace fbpage::smb {
namespace {

using platform::DamageAt;
using platform::IoStatus;
using platform::Place;

constexpr std::uint32_t kWindowRecords = 512;
constexpr std::size_t kFieldBytesMax = kTranslationWidth + kExtendedTextMax;
constexpr std::size_t kBufferSize = std::max<std::size_t>(0xFFFF, kFieldBytesMax);
constexpr IoStatus kDamaged{platform::kShortRead, 0};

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

bool SlotBefore(const OrderSlot& a, const OrderSlot& b) {
  return a.key != b.key ? a.key < b.key : a.record < b.record;
}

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

// Orders slots whose names agree in their first 4 * `depth` folded bytes by
// the next four, and so on down runs that still agree. A key that ends in 0
// holds the name's end: names that agree up to there are equal.
Failure Refine(Area& area, std::size_t begin, std::size_t end, std::size_t depth) {
  std::sort(area.order.begin() + static_cast<std::ptrdiff_t>(begin), area.order.begin() + static_cast<std::ptrdiff_t>(end),
            SlotBefore);
  const std::size_t nextDepth = depth + 1;
  for (std::size_t run = begin; run < end;) {
    std::size_t runEnd = run + 1;
    while (runEnd < end && area.order[runEnd].key == area.order[run].key) ++runEnd;
    if (runEnd - run > 1 && (area.order[run].key & 0xFF) != 0 && nextDepth * 4 < kIndexNameMax) {
      for (std::size_t i = run; i < runEnd; ++i) {
        const std::uint32_t record = area.order[i].record;
        if (!WindowHolds(area, record)) FBPAGE_RETURN_IF_FAILED(LoadWindow(area, record, WindowSpan(area, i, runEnd)));
        area.order[i].key = FoldedKey(WindowRecord(area, record).name, nextDepth * 4);
      }
      FBPAGE_RETURN_IF_FAILED(Refine(area, run, runEnd, nextDepth));
    }
    run = runEnd;
  }
  return {};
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
  return Refine(area, 0, area.order.size(), 0);
}

std::string_view BeforeNul(std::string_view text) { return text.substr(0, text.find('\0')); }

Failure ReadExtendedText(Area& area, const FileHeader& header, Entry& entry) {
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
  FBPAGE_RETURN_IF_FAILED(platform::Check(Place::kReadDataField,
                                          platform::ReadThroughWindowAt(area.data, area.dataReads, start, area.buffer.data(), want), area.dataName));
  entry.extendedText = ExtendedText(std::string_view(area.buffer.data(), want));
  return {};
}

}  // namespace

Failure OpenArea(std::string_view basePath, Area& area, std::chrono::milliseconds lockRetry) {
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
  return OrderIndex(area);
}

Failure ReadEntry(Area& area, Entry& entry, bool& done) {
  while (area.next < area.order.size()) {
    const std::uint32_t record = area.order[area.next++].record;
    char indexBytes[IndexLayout::kSize];
    FBPAGE_RETURN_IF_FAILED(platform::Check(
        Place::kReadBaseIndex,
        platform::ReadThroughWindowAt(area.index, area.indexReads, std::uint64_t{record} * IndexLayout::kSize,
                                      indexBytes, sizeof indexBytes),
        area.indexName));
    const IndexRecord index = DecodeIndexRecord(indexBytes);

    const std::uint64_t at = index.headerOffset;
    if (at < area.base.headerOffset) {
      return Damage(Place::kFindFileHeader, area.headersName, "a file header before the first header", at);
    }
    if (at > area.headersSize || area.headersSize - at < HeaderLayout::kSize) {
      return Damage(Place::kFindFileHeader, area.headersName, "a file header past the end of the file", at);
    }
    char* bytes = area.buffer.data();
    FBPAGE_RETURN_IF_FAILED(platform::Check(Place::kReadFileHeader,
                                            platform::ReadThroughWindowAt(area.headers, area.headerReads, at, bytes,
                                                                          HeaderLayout::kSize),
                                            area.headersName));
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
    FBPAGE_RETURN_IF_FAILED(platform::Check(
        Place::kReadHeaderFields,
        platform::ReadThroughWindowAt(area.headers, area.headerReads, at + HeaderLayout::kSize,
                                      bytes + HeaderLayout::kSize, fixed.length - HeaderLayout::kSize),
        area.headersName));
    FileHeader header;
    const HeaderError error = DecodeFileHeader(std::string_view(bytes, fixed.length), header);
    if (error != HeaderError::kNone) {
      return Damage(Place::kReadHeaderFields, area.headersName, HeaderErrorText(error), at);
    }

    entry.fileName.Assign(BeforeNul(header.subject ? *header.subject : index.name));
    entry.description.Assign(header.summary ? BeforeNul(*header.summary) : std::string_view());
    entry.size = index.size;
    entry.extendedText = {};
    if (header.body) FBPAGE_RETURN_IF_FAILED(ReadExtendedText(area, header, entry));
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
  close(area.data, Place::kCloseBaseData, area.dataName);
  close(area.index, Place::kCloseBaseIndex, area.indexName);
  close(area.headers, Place::kCloseBaseHeaders, area.headersName);
  return first;
}

void CloseAreaQuietly(Area& area) {
  platform::CloseQuietly(area.data);
  platform::CloseQuietly(area.index);
  platform::CloseQuietly(area.headers);
}

}  // namespace fbpage::smb

