// Reading an area's files one entry at a time: the next index record, then
// the data record it points to. Nothing is kept beyond the current entry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "filebase/legacy/data_record.h"
#include "filebase/legacy/index_record.h"
#include "filebase/page_entry.h"
#include "platform/failure.h"
#include "platform/file.h"
#include "platform/input_file.h"
#include "text/short_text.h"

namespace fbpage {

using platform::Failure;
using platform::IoStatus;

struct FileEntry {
  PageEntry page;  // the extended lines are not read here
  std::uint32_t dataOffset = 0;
  bool hasExtended = false;
};

// The .ixb file, read in blocks of whole records: a block is one read.
struct IndexFile {
  static constexpr std::size_t kBufferRecords = 4096;
  platform::InputFile file;
  std::string name;
  std::uint64_t size = 0;      // taken once, when the file is measured
  std::uint64_t consumed = 0;  // bytes handed out as records
  std::uint64_t read = 0;      // bytes read into the buffer so far
  std::size_t start = 0;       // unread bytes are buffer[start, end)
  std::size_t end = 0;
  char buffer[kBufferRecords * IndexLayout::kSize];
};

// The .dat file: each data record is one read at its offset.
struct DataFile {
  platform::InputFile file;
  std::string name;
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

// Reads the rest of the index file into `records`, whole records only: an
// index whose length is no multiple of 22 is a short read at its last
// record (error 100). `records` grows with the file, 22 bytes a file.
Failure ReadWholeIndex(IndexFile& index, std::vector<char>& records);
// Reads the data record at `dataOffset` into `record` (118 bytes); fewer
// there is a short read (error 100).
Failure ReadDataRecord(DataFile& data, std::uint32_t dataOffset, char* record);

}  // namespace fbpage
