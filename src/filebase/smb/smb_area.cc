/*
 * Reads an area in two passes. OpenArea locks the base, checks its header and makes one small slot
 * per index record in use, then sorts the slots; ReadEntry walks them, reading each file's index
 * record, header and text at their places. One buffer serves the index windows, the headers and
 * the texts in turn, so whatever must outlive the next read is copied out first. Damage found on
 * the way ends the read with a failure naming the offset. LookAgain must come before CloseArea,
 * since it passes over closed files.
 */
#include "filebase/smb/smb_area.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace fbpage::smb {
namespace {

using platform::DamageAt;
using platform::IoStatus;
using platform::Place;

// .sid records read at once for the ordering.
constexpr std::uint32_t kWindowRecords = 512;
constexpr IoStatus kDamaged{platform::kShortRead, 0};

Failure Damage(Place place, const std::string& name, std::string_view what, std::uint64_t offset) {
  return DamageAt(place, kDamaged, name, std::string(what) + " at offset " + std::to_string(offset));
}

char Folded(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The bits of `rest` above the lowest 20 number the chunk and the lowest 20 give the byte in it:
// 1048581 is byte 5 of chunk 1. The length byte there is read unsigned, so that it cannot turn
// negative.
std::string_view RestOf(const KeptNames& names, std::uint32_t rest) {
  const char* at = names.chunks[rest >> KeptNames::kChunkBits].get() + (rest & (KeptNames::kChunkSize - 1));
  return std::string_view(at + 1, static_cast<unsigned char>(at[0]));
}

// Every record of the .sid that holds a file gets its slot, in record order.
Failure ReadOrder(Area& area) {
  // The division drops an incomplete record at the end of the .sid, so each window read below
  // stays within the size measured at the open.
  area.records = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(area.base.totalFiles, area.indexSize / IndexLayout::kSize));
  // Bounded by what the .sid holds, whatever total_files says.
  area.order.reserve(area.records);
  char folded[kIndexNameMax];
  for (std::uint32_t first = 0; first < area.records; first += kWindowRecords) {
    const std::uint32_t count = std::min(kWindowRecords, area.records - first);
    FBPAGE_RETURN_IF_FAILED(platform::Check(
        Place::kReadBaseIndex,
        platform::ReadAt(area.index, std::uint64_t{first} * IndexLayout::kSize, area.buffer.data(),
                         std::size_t{count} * IndexLayout::kSize),
        area.indexName));
    for (std::uint32_t i = 0; i < count; ++i) {
      const IndexRecord decoded = DecodeIndexRecord(area.buffer.data() + std::size_t{i} * IndexLayout::kSize);
      // A skipped record still counts in `first + i`, so a slot's record number remains its true
      // place in the .sid.
      if (decoded.number == 0) continue;
      const std::size_t length = std::min(decoded.name.size(), sizeof folded);
      std::transform(decoded.name.begin(), decoded.name.begin() + static_cast<std::ptrdiff_t>(length), folded,
                     Folded);
      const std::string_view name(folded, length);
      area.order.push_back(
          OrderSlot{FoldedKey(name, 0), KeepRest(area.names, name), first + i, decoded.time, decoded.headerOffset});
    }
  }
  SortOrder(area.order, area.names, area.sortBy);
  return {};
}

Failure ReadExtendedText(Area& area, const FileHeader& header, Entry& entry) {
  // Opened once, at the first file with a text; later calls find the descriptor set and reuse both
  // it and the measured size.
  if (area.data.file.fd < 0) {
    FBPAGE_RETURN_IF_FAILED(
        platform::Check(Place::kOpenBaseData, platform::OpenInput(area.dataName, area.data), area.dataName));
    const IoStatus identified = platform::Identify(area.data);
    area.dataSize = area.data.identity.size;
    FBPAGE_RETURN_IF_FAILED(platform::Check(Place::kSizeBaseData, identified, area.dataName));
  }
  // The header has a text field: no place for it is a field past the end.
  std::uint64_t start = 0;
  std::size_t want = 0;
  // ReadEntry calls this only when the header has a text field, so false here can only mean that
  // the field does not fit in the file.
  if (!TextPlace(area, header, start, want)) {
    return Damage(Place::kReadDataField, area.dataName, "a data field runs past the end of the file", start);
  }
  FBPAGE_RETURN_IF_NOT_OK(Place::kReadDataField, platform::ReadAt(area.data, start, area.buffer.data(), want),
                          area.dataName);
  // The text is a view into the shared buffer and has overwritten the header bytes there, so it
  // lasts only until the next read.
  entry.extendedText = ExtendedText(std::string_view(area.buffer.data(), want));
  return {};
}

}  // namespace

std::uint32_t KeepRest(KeptNames& names, std::string_view folded) {
  // A name of four bytes or fewer leaves an empty rest, which still takes its length byte, so that
  // each slot has something to point to.
  const std::string_view rest = folded.substr(std::min<std::size_t>(folded.size(), 4));
  // `used` starts at the chunk size, so the first call finds no room and makes the first chunk. A
  // rest is never split over two chunks; the few bytes left at the end of a full one stay unused.
  if (KeptNames::kChunkSize - names.used < 1 + rest.size()) {
    names.chunks.push_back(std::make_unique_for_overwrite<char[]>(KeptNames::kChunkSize));
    names.used = 0;
  }
  char* at = names.chunks.back().get() + names.used;
  at[0] = static_cast<char>(rest.size());
  std::memcpy(at + 1, rest.data(), rest.size());
  // The shift is done before the OR: in the third chunk with 7 bytes used this gives 2 * 1048576 +
  // 7 = 2097159. The check above leaves `used` below the chunk size, so it cannot spill into the
  // chunk number.
  const auto kept = static_cast<std::uint32_t>((names.chunks.size() - 1) << KeptNames::kChunkBits | names.used);
  names.used += 1 + rest.size();
  return kept;
}

void SortOrder(std::vector<OrderSlot>& order, const KeptNames& names, FileOrder sortBy) {
  // ReadOrder appends the slots in record order, so there is nothing to do.
  if (sortBy == FileOrder::kIndex) return;
  const bool newest = sortBy == FileOrder::kNewest;
  // std::sort's depth is bounded whatever the names: no deep recursion.
  std::sort(order.begin(), order.end(), [&names, newest](const OrderSlot& a, const OrderSlot& b) {
    // A time of 0, not known, is the smallest value and so comes last.
    if (newest && a.time != b.time) return a.time > b.time;
    // With the first byte highest, comparing the numbers compares the bytes: "ab" is 0x61620000
    // and comes before "abc", 0x61626300. Only names alike in these four bytes need a look into
    // the chunks.
    if (a.key != b.key) return a.key < b.key;
    const int rests = RestOf(names, a.rest).compare(RestOf(names, b.rest));
    if (rests != 0) return rests < 0;
    // std::sort does not keep equal items in place; record numbers differ, so this makes the order
    // of equal names definite.
    return a.record < b.record;
  });
}

// Without a NUL, find gives npos and substr then keeps the whole text.
std::string_view BeforeNul(std::string_view text) { return text.substr(0, text.find('\0')); }

bool TextPlace(const Area& area, const FileHeader& header, std::uint64_t& start, std::size_t& want) {
  if (!header.body) return false;
  // Widened to 64 bits before the addition, so the sum cannot wrap. It is set even when the place
  // turns out to be bad, since the caller reports it as the offset.
  start = std::uint64_t{header.fixed.dataOffset} + header.body->offset;
  // Subtracting after the first test avoids an overflow: with 1000 bytes in the file and a start
  // of 900, a length of 100 fits and 101 does not. The full length is tested, although at most
  // kFieldBytesMax bytes are then read.
  if (start > area.dataSize || area.dataSize - start < header.body->length) return false;
  want = std::min<std::size_t>(header.body->length, kFieldBytesMax);
  return true;
}

Failure OpenArea(std::string_view basePath, Area& area, std::chrono::milliseconds lockRetry) {
  const std::string base(platform::UsableName(basePath));
  // Cleared first, so that a failed open cannot leave LookAgain comparing with the header of an
  // earlier area.
  area.baseRead = false;
  area.headersName = base + ".shd";
  area.indexName = base + ".sid";
  area.dataName = base + ".sdt";
  FBPAGE_RETURN_IF_FAILED(platform::Check(Place::kOpenBaseHeaders,
                                          platform::OpenInput(area.headersName, area.headers), area.headersName));
  FBPAGE_RETURN_IF_FAILED(
      platform::Check(Place::kOpenBaseIndex, platform::OpenInput(area.indexName, area.index), area.indexName));
  // Taken before the files are measured and read, so that the sizes and the index belong to the
  // state the lock holds. It lies on the .shd, which therefore has to stay open for as long as the
  // lock is needed.
  const IoStatus locked = platform::LockSharedRange(area.headers.file, 0, BaseLayout::kSize, lockRetry);
  if (!locked.ok()) {
    // No system error means the wait ran out while the range was locked elsewhere; real errors
    // keep their own number.
    if (locked.osErrno == 0) return DamageAt(Place::kLockBaseHeaders, locked, area.headersName, "file base is busy");
    return platform::FailureAt(Place::kLockBaseHeaders, locked, area.headersName);
  }
  const IoStatus headersKnown = platform::Identify(area.headers);
  area.headersSize = area.headers.identity.size;
  FBPAGE_RETURN_IF_FAILED(platform::Check(Place::kSizeBaseHeaders, headersKnown, area.headersName));
  const IoStatus indexKnown = platform::Identify(area.index);
  area.indexSize = area.index.identity.size;
  FBPAGE_RETURN_IF_FAILED(platform::Check(Place::kSizeBaseIndex, indexKnown, area.indexName));

  char bytes[BaseLayout::kSize];
  // A file shorter than a base header is read as far as it goes, and DecodeBaseHeader gives the
  // reason for refusing it.
  const std::size_t got = static_cast<std::size_t>(std::min<std::uint64_t>(area.headersSize, sizeof bytes));
  FBPAGE_RETURN_IF_FAILED(platform::Check(Place::kReadBaseHeader, platform::ReadAt(area.headers, 0, bytes, got),
                                          area.headersName));
  const BaseError error = DecodeBaseHeader(std::string_view(bytes, got), area.base);
  area.baseRead = error == BaseError::kNone;
  if (error != BaseError::kNone) return DamageAt(Place::kReadBaseHeader, kDamaged, area.headersName, BaseErrorText(error));

  // Sized once for the largest of its uses; nothing resizes it while entries are read, so views
  // into it are not moved.
  area.buffer.resize(std::max<std::size_t>(kBufferSize, std::size_t{kWindowRecords} * IndexLayout::kSize));
  area.order.clear();
  area.names = {};
  area.next = 0;
  return ReadOrder(area);
}

Failure ReadEntry(Area& area, Entry& entry, bool& done) {
  // Files a few places ahead are asked of the memory now: in the order of
  // their names they lie all over the files.
  constexpr std::size_t kAhead = 8;
  while (area.next < area.order.size()) {
    // Within the last 8 slots there is nothing that far ahead to ask for.
    if (area.next + kAhead < area.order.size()) {
      const OrderSlot& ahead = area.order[area.next + kAhead];
      platform::Prefetch(area.index, std::uint64_t{ahead.record} * IndexLayout::kSize, IndexLayout::kSize);
      platform::Prefetch(area.headers, ahead.header, HeaderLayout::kSize);
    }
    // Advanced before the reads, so a deleted file that is passed over below is not met again.
    const std::uint32_t record = area.order[area.next++].record;
    char indexBytes[IndexLayout::kSize];
    FBPAGE_RETURN_IF_NOT_OK(Place::kReadBaseIndex,
                            platform::ReadAt(area.index, std::uint64_t{record} * IndexLayout::kSize, indexBytes,
                                             sizeof indexBytes),
                            area.indexName);
    // The record is decoded afresh for its name, size and header offset; the offset kept in the
    // slot serves only the prefetch above.
    const IndexRecord index = DecodeIndexRecord(indexBytes);

    const std::uint64_t at = index.headerOffset;
    if (at < area.base.headerOffset) {
      return Damage(Place::kFindFileHeader, area.headersName, "a file header before the first header", at);
    }
    // The first test keeps the subtraction from wrapping when the offset lies past the end.
    if (at > area.headersSize || area.headersSize - at < HeaderLayout::kSize) {
      return Damage(Place::kFindFileHeader, area.headersName, "a file header past the end of the file", at);
    }
    char* bytes = area.buffer.data();
    FBPAGE_RETURN_IF_NOT_OK(Place::kReadFileHeader, platform::ReadAt(area.headers, at, bytes, HeaderLayout::kSize),
                            area.headersName);
    FixedPart fixed;
    const HeaderError fixedError = DecodeFixedPart(bytes, fixed);
    // The order of these checks matters. A wrong id or type is a failure even if the record looks
    // deleted, but a deleted header with some other error is passed over, and only a live one is
    // reported for it.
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
    // The fixed part is already at the front of the buffer; the remainder is read right behind it,
    // so that the whole header can be decoded as one run of `fixed.length` bytes.
    FBPAGE_RETURN_IF_NOT_OK(Place::kReadHeaderFields,
                            platform::ReadAt(area.headers, at + HeaderLayout::kSize, bytes + HeaderLayout::kSize,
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
    // These views point at the entry's own copies, not at the buffer, so the text read below
    // leaves them intact.
    entry.fileName = entry.heldName.view();
    entry.description = entry.heldDescription.view();
    entry.size = index.size;
    entry.uploadTime = header.fixed.importedTime;
    entry.downloads = header.fixed.downloads;
    entry.heldUploader.Assign(header.uploader ? BeforeNul(*header.uploader) : std::string_view());
    entry.extendedText = {};
    if (header.body) FBPAGE_RETURN_IF_FAILED(ReadExtendedText(area, header, entry));
    done = false;
    return {};
  }
  done = true;
  return {};
}

Failure LookAgain(Area& area, bool& changed) {
  const auto look = [&changed](platform::InputFile& input, const std::string& name) {
    if (input.file.fd < 0) return Failure{};
    return platform::Check(Place::kRecheckInput, platform::LookAgain(input, changed), name);
  };
  FBPAGE_RETURN_IF_FAILED(look(area.headers, area.headersName));
  FBPAGE_RETURN_IF_FAILED(look(area.index, area.indexName));
  FBPAGE_RETURN_IF_FAILED(look(area.data, area.dataName));
  // Without an open .shd there is no base header to read again.
  if (area.headers.file.fd < 0) return {};
  char bytes[BaseLayout::kSize];
  std::size_t got = 0;
  FBPAGE_RETURN_IF_FAILED(platform::Check(
      Place::kRecheckBaseHeader, platform::ReadUpTo(area.headers, 0, bytes, sizeof bytes, got), area.headersName));
  // A header that did not decode at the open was that read's failure.
  BaseHeader now;
  // A header that has become too short or no longer decodes counts as a change, not as a failure.
  // Both counts are compared, so a difference in either one is enough.
  if (area.baseRead && (DecodeBaseHeader(std::string_view(bytes, got), now) != BaseError::kNone ||
                        now.totalFiles != area.base.totalFiles || now.lastFile != area.base.lastFile)) {
    changed = true;
  }
  return {};
}

Failure CloseArea(Area& area) {
  Failure first;
  // Every open file gets its close even after one has failed, and the first failure is the one
  // returned.
  const auto close = [&first](platform::InputFile& file, Place place, const std::string& name) {
    if (file.file.fd < 0) return;
    const Failure failure = platform::Check(place, platform::CloseInput(file), name);
    if (!first.failed()) first = failure;
  };
  close(area.data, Place::kCloseBaseData, area.dataName);
  close(area.index, Place::kCloseBaseIndex, area.indexName);
  // Closed last, because the lock lies on this file and so covers the closing of the other two.
  close(area.headers, Place::kCloseBaseHeaders, area.headersName);
  return first;
}

// Takes the files in the same order as CloseArea, the locked one last.
void CloseAreaQuietly(Area& area) {
  platform::CloseInputQuietly(area.data);
  platform::CloseInputQuietly(area.index);
  platform::CloseInputQuietly(area.headers);
}

}  // namespace fbpage::smb
