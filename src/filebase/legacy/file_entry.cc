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
  index.size = index.consumed = 0;
  index.start = index.end = 0;
  return platform::OpenForReading(name, index.file);
}

Failure MeasureIndexFile(IndexFile& index) {
  FBPAGE_RETURN_IF_FAILED(Check(Place::kSizeIndexFile, platform::StampOf(index.file, index.stamp), index.name));
  index.size = index.stamp.size;
  return {};
}

Failure OpenDataFile(std::string_view name, DataFile& data) { return OpenDataFile(platform::ResolveName(name), data); }

Failure OpenDataFile(platform::FileName name, DataFile& data) {
  data.name = name.asked;
  FBPAGE_RETURN_IF_FAILED(Check(Place::kOpenDataFile, platform::OpenForReading(name, data.file), data.name));
  FBPAGE_RETURN_IF_FAILED(Check(Place::kOpenDataFile, platform::StampOf(data.file, data.stamp), data.name));
  platform::EmptyWindow(data.window);
  if (data.batch == nullptr) data.batch = platform::MakeMapped<DataBatch>();
  data.batch->count = 0;
  return {};
}

Failure CloseIndexFile(IndexFile& index) {
  return Check(Place::kCloseIndexFile, platform::Close(index.file), index.name);
}

Failure CloseDataFile(DataFile& data) {
  return Check(Place::kCloseDataFile, platform::Close(data.file), data.name);
}

namespace {

// Gathers the data records of the whole index records buffered, which
// start at the buffer's first byte.
void GatherBatch(const IndexFile& index, DataFile& data) {
  DataBatch& batch = *data.batch;
  const std::size_t count = index.end / IndexLayout::kSize;
  for (std::size_t i = 0; i < count; ++i) {
    const IndexRecord record = DecodeIndexRecord(index.buffer + i * IndexLayout::kSize);
    batch.wanted[i] = {record.dataOffset, static_cast<std::uint32_t>(i)};
  }
  const bool gathered = platform::GatherRecordsHelped(data.file, data.window, data.helpers, batch.wanted, count,
                                                      DataLayout::kSize, &batch.records[0][0]);
  batch.count = gathered ? count : 0;
}

// Makes sure a whole record is buffered, refilling with as many as fit and
// gathering their data records.
IoStatus FillRecord(IndexFile& index, DataFile& data) {
  if (index.end - index.start >= IndexLayout::kSize) return {};
  const std::size_t left = index.end - index.start;
  std::memmove(index.buffer, index.buffer + index.start, left);
  index.start = 0;
  index.end = left;
  std::size_t got = 0;
  const IoStatus status = platform::ReadSome(index.file, index.buffer + left, sizeof index.buffer - left, got);
  if (!status.ok()) return status;
  index.end += got;
  if (index.end < IndexLayout::kSize) return IoStatus{platform::kShortRead, 0};
  if (data.batch != nullptr) GatherBatch(index, data);
  return {};
}

}  // namespace

namespace {

// The next index record, and where its data record is held: in the batch
// gathered, else read into `spare`. False, with `failure` set, when a read
// fails: a failure is made only then, so a success costs no more than a
// test, once per file.
bool TakeRecords(IndexFile& index, DataFile& data, const char*& indexRecord, const char*& dataRecord, char* spare,
                 Failure& failure) {
  if (const IoStatus status = FillRecord(index, data); !status.ok()) {
    failure = FailureAt(Place::kReadIndexRecord, status, index.name);
    return false;
  }
  const std::size_t slot = index.start / IndexLayout::kSize;
  indexRecord = index.buffer + index.start;
  index.start += IndexLayout::kSize;
  index.consumed += IndexLayout::kSize;

  IoStatus status;
  if (data.batch != nullptr && slot < data.batch->count) {
    dataRecord = data.batch->records[slot];
    status = platform::ReadHeld(data.file);
  } else {
    dataRecord = spare;
    status = platform::ReadThroughWindowAt(data.file, data.window, DecodeIndexRecord(indexRecord).dataOffset, spare,
                                           DataLayout::kSize);
  }
  if (!status.ok()) {
    failure = FailureAt(Place::kReadDataRecord, status, data.name);
    return false;
  }
  return true;
}

}  // namespace

bool ReadFileRecords(IndexFile& index, DataFile& data, FileRecords& records, Failure& failure) {
  const char* indexRecord = nullptr;
  const char* dataRecord = nullptr;
  if (!TakeRecords(index, data, indexRecord, dataRecord, records.data, failure)) return false;
  std::memcpy(records.index, indexRecord, IndexLayout::kSize);
  if (dataRecord != records.data) std::memcpy(records.data, dataRecord, DataLayout::kSize);
  return true;
}

void DecodeFileEntry(const char* indexRecord, const char* dataRecord, FileEntry& entry) {
  const IndexRecord record = DecodeIndexRecord(indexRecord);
  const DataRecord fields = DecodeDataRecord(dataRecord);
  entry.page.fileName = MakeFileName(std::string_view(record.fileName11.data(), record.fileName11.size()));
  entry.page.sizeText = fields.sizeText;
  entry.page.description = WithoutDisplayCodes(fields.description.view());
  entry.page.extended = {};
  entry.dataOffset = record.dataOffset;
  entry.hasExtended = MarksExtended(fields.extMarker);
}

Failure ReadFileEntry(IndexFile& index, DataFile& data, FileEntry& entry) {
  const char* indexRecord = nullptr;
  const char* dataRecord = nullptr;
  char spare[DataLayout::kSize];
  Failure failure;
  if (TakeRecords(index, data, indexRecord, dataRecord, spare, failure)) DecodeFileEntry(indexRecord, dataRecord, entry);
  return failure;
}

bool AtEnd(const IndexFile& index) { return index.consumed >= index.size; }

}  // namespace fbpage
