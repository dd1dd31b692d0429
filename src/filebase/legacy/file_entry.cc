/*
 * Walks an area's index 22 bytes at a time and pairs each record with the 118-byte data record it
 * points to. The index is read in order through the buffer in IndexFile, the data file at the
 * offset each index record gives. After opening, the index must be measured before AtEnd means
 * anything, since opening sets its size to 0. Callers either take entries one by one or load the
 * whole index first and fetch data records by offset in another order.
 */
#include "filebase/legacy/file_entry.h"

#include <cstring>

#include "filebase/display_codes.h"
#include "filebase/legacy/data_record.h"

namespace fbpage {

using platform::Check;
using platform::FailureAt;
using platform::Place;

IoStatus OpenIndexFile(std::string_view name, IndexFile& index) {
  return OpenIndexFile(platform::ResolveName(name), index);
}

IoStatus OpenIndexFile(platform::FileName name, IndexFile& index) {
  index.name = name.asked;
  index.size = index.consumed = index.read = 0;
  index.start = index.end = 0;
  return platform::OpenInput(name, index.file);
}

Failure MeasureIndexFile(IndexFile& index) {
  const IoStatus status = platform::Identify(index.file);
  index.size = index.file.identity.size;
  return Check(Place::kSizeIndexFile, status, index.name);
}

Failure OpenDataFile(std::string_view name, DataFile& data) { return OpenDataFile(platform::ResolveName(name), data); }

Failure OpenDataFile(platform::FileName name, DataFile& data) {
  data.name = name.asked;
  return Check(Place::kOpenDataFile, platform::OpenInput(name, data.file), data.name);
}

Failure CloseIndexFile(IndexFile& index) {
  return Check(Place::kCloseIndexFile, platform::CloseInput(index.file), index.name);
}

Failure CloseDataFile(DataFile& data) {
  return Check(Place::kCloseDataFile, platform::CloseInput(data.file), data.name);
}

namespace {

// Makes sure a whole record is buffered, refilling with as many as fit.
IoStatus FillRecord(IndexFile& index) {
  if (index.end - index.start >= IndexLayout::kSize) return {};
  const std::size_t left = index.end - index.start;
  // The unread tail, under 22 bytes, moves to the front so that the record it begins continues in
  // the bytes read next. With `start` at 0 source and target are the same, which memmove allows.
  std::memmove(index.buffer, index.buffer + index.start, left);
  index.start = 0;
  index.end = left;
  std::size_t got = 0;
  // Reads on from `read`, not `consumed`: the tail just moved is already in the buffer and would
  // otherwise appear twice.
  const IoStatus status = platform::ReadUpTo(index.file, index.read, index.buffer + left, sizeof index.buffer - left, got);
  if (!status.ok()) return status;
  index.read += got;
  index.end += got;
  if (index.end < IndexLayout::kSize) return IoStatus{platform::kShortRead, 0};
  return {};
}

}  // namespace

bool ReadFileRecords(IndexFile& index, DataFile& data, FileRecords& records, Failure& failure) {
  if (const IoStatus status = FillRecord(index); !status.ok()) {
    failure = FailureAt(Place::kReadIndexRecord, status, index.name);
    return false;
  }
  std::memcpy(records.index, index.buffer + index.start, IndexLayout::kSize);
  // The index record counts as consumed before its data record is read, so after a failed data
  // read the next call goes on to the following record.
  index.start += IndexLayout::kSize;
  index.consumed += IndexLayout::kSize;
  const IoStatus status =
      platform::ReadAt(data.file, DecodeIndexRecord(records.index).dataOffset, records.data, DataLayout::kSize);
  if (!status.ok()) {
    failure = FailureAt(Place::kReadDataRecord, status, data.name);
    return false;
  }
  return true;
}

void DecodeFileEntry(const char* indexRecord, const char* dataRecord, FileEntry& entry) {
  const IndexRecord record = DecodeIndexRecord(indexRecord);
  const DataRecord fields = DecodeDataRecord(dataRecord);
  entry.page.fileName = MakeFileName(std::string_view(record.fileName11.data(), record.fileName11.size()));
  entry.page.sizeText = fields.sizeText;
  entry.page.description = WithoutDisplayCodes(fields.description.view());
  // An entry may be reused from file to file; clearing this keeps the previous file's lines off
  // this one.
  entry.page.extended = {};
  const UploadRecord upload = DecodeUploadRecord(dataRecord);
  entry.page.uploadTime = record.uploadTime;
  entry.page.downloads = upload.downloads;
  entry.page.uploader = upload.uploader;
  entry.dataOffset = record.dataOffset;
  entry.hasExtended = MarksExtended(fields.extMarker);
}

Failure ReadFileEntry(IndexFile& index, DataFile& data, FileEntry& entry) {
  FileRecords records;
  Failure failure;
  if (ReadFileRecords(index, data, records, failure)) DecodeFileEntry(records.index, records.data, entry);
  return failure;
}

// An index of 50 bytes is not at its end after two records (44 bytes), so the next read meets the
// 6 left over and fails as short.
bool AtEnd(const IndexFile& index) { return index.consumed >= index.size; }

Failure ReadWholeIndex(IndexFile& index, std::vector<char>& records) {
  while (!AtEnd(index)) {
    FBPAGE_RETURN_IF_NOT_OK(Place::kReadIndexRecord, FillRecord(index), index.name);
    // FillRecord has ensured at least one whole record, so each round advances. Of 50 buffered
    // bytes 44 are taken, and 6 stay for the next fill.
    const std::size_t whole = (index.end - index.start) / IndexLayout::kSize * IndexLayout::kSize;
    records.insert(records.end(), index.buffer + index.start, index.buffer + index.start + whole);
    index.start += whole;
    index.consumed += whole;
  }
  return {};
}

Failure ReadDataRecord(DataFile& data, std::uint32_t dataOffset, char* record) {
  return Check(Place::kReadDataRecord, platform::ReadAt(data.file, dataOffset, record, DataLayout::kSize), data.name);
}

}  // namespace fbpage
