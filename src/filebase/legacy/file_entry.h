// Reading an area's files one entry at a time: the next index record, then
// the data record it points to. Nothing is kept beyond the current entry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "filebase/legacy/data_record.h"
#include "filebase/legacy/index_record.h"
#include "filebase/page_entry.h"
#include "platform/failure.h"
#include "platform/file.h"
#include "platform/file_stamp.h"
#include "platform/mapped_memory.h"
#include "platform/read_window.h"
#include "text/short_text.h"

namespace fbpage {

using platform::Failure;
using platform::IoStatus;

struct FileEntry {
  PageEntry page;  // the extended lines are not read here
  std::uint32_t dataOffset = 0;
  bool hasExtended = false;
};

// The .ixb file, read in large blocks of whole records.
struct IndexFile {
  static constexpr std::size_t kBufferRecords = 4096;
  platform::File file;
  std::string name;
  std::uint64_t size = 0;      // taken once, when the file is opened
  platform::FileStamp stamp;   // taken with it
  std::uint64_t consumed = 0;  // bytes handed out as records
  std::size_t start = 0;       // unread bytes are buffer[start, end)
  std::size_t end = 0;
  char buffer[kBufferRecords * IndexLayout::kSize];
};

// The data records of the index records in an IndexFile's buffer, gathered
// from the .dat in file order each time the buffer is filled: a directory
// sorted by name keeps its data records in another order.
struct DataBatch {
  std::size_t count = 0;  // records held; none when gathering failed, and they are read one by one
  char records[IndexFile::kBufferRecords][DataLayout::kSize];
  platform::GatherItem wanted[IndexFile::kBufferRecords];
};

// The .dat file, read in batches, and through a window where a batch could
// not be gathered: records cost no system call each.
struct DataFile {
  platform::File file;
  platform::ReadWindow window;
  std::string name;
  platform::FileStamp stamp;  // taken at the open
  platform::MappedPtr<DataBatch> batch;  // allocated at the open, its size fixed
  // For batches whose records lie in many stretches of the file, as when
  // they are out of the index's order: allocated at the first of them.
  platform::MappedPtr<platform::GatherHelpers> helpers;
};

// Opens the index file for reading. A file that is not there or is no
// regular file (platform::FoundNoRegularFile) means the area is missing.
IoStatus OpenIndexFile(std::string_view name, IndexFile& index);
IoStatus OpenIndexFile(platform::FileName name, IndexFile& index);
// Learns the index file's size, for AtEnd.
Failure MeasureIndexFile(IndexFile& index);
Failure OpenDataFile(std::string_view name, DataFile& data);
Failure OpenDataFile(platform::FileName name, DataFile& data);
Failure CloseIndexFile(IndexFile& index);
Failure CloseDataFile(DataFile& data);

// A file's two records as read, for decoding elsewhere.
struct FileRecords {
  char index[IndexLayout::kSize];
  char data[DataLayout::kSize];
};

// Reads the next index record and its data record. Fewer than 22 bytes left
// in the index, or fewer than 118 at the data offset, is a short read
// (error 100): false, with `failure` set.
bool ReadFileRecords(IndexFile& index, DataFile& data, FileRecords& records, Failure& failure);
// The entry two records make; the extended lines are not read here.
void DecodeFileEntry(const char* indexRecord, const char* dataRecord, FileEntry& entry);

// ReadFileRecords and DecodeFileEntry at once, into `entry`.
Failure ReadFileEntry(IndexFile& index, DataFile& data, FileEntry& entry);

// True when every byte of the index file has been read.
bool AtEnd(const IndexFile& index);

}  // namespace fbpage
