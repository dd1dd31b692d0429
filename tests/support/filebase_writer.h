// Writes file bases for tests, the example and the benchmark: from readable
// values to the bytes of .ixb, .dat and .exb files. Damaged file bases are
// made by changing the bytes afterwards (see the record helpers).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fbpage::testing {

struct TestFile {
  std::string name;         // dotted 8.3 name ("README.TXT") or, with rawName, the 11-byte field
  std::string size;         // size field; an ETX follows when it is shorter than 9 bytes
  std::string description;  // description field; an ETX follows when shorter than 58 bytes
  std::vector<std::string> extended;  // extended description lines; none: no marker
  bool rawName = false;
  std::uint32_t uploadTime = 0;  // index bytes 14-17; 0 leaves them 0
  std::string uploader = {};     // the data record's uploader field; empty leaves it as before
  std::uint32_t downloads = 0;   // written only with an uploader
  bool anonymous = false;        // the flags byte's anonymous bit
};

struct FileBaseBytes {
  std::string ixb;
  std::string dat;
  std::string exb;
};

// "README.TXT" as the 11-byte index field "README  TXT".
std::string NameField(std::string_view dottedName);
// One 22-byte index record.
std::string IndexRecordBytes(std::string_view nameField, std::uint32_t dataOffset);
// One 118-byte data record; `marker` at byte 113.
std::string DataRecordBytes(std::string_view size, std::string_view description, char marker);
// The same as the BBS writes it, with the uploader and the download count.
std::string DataRecordBytes(std::string_view size, std::string_view description, char marker,
                            std::string_view uploader, std::uint32_t downloads);
// One 512-byte block: the lines joined by CR LF, a NUL, zero padding.
// A text longer than a block spans as many blocks as it needs.
std::string ExtendedBlock(const std::vector<std::string>& lines);

// Each file's data record number is the number of its first .exb block, so
// with one-block descriptions file i gets record i (offset i * 118) and block i.
FileBaseBytes BuildFileBase(const std::vector<TestFile>& files);

// File i's data record and .exb block in slot slots[i] (a permutation of
// 0 to n-1), the index in the files' order: a directory sorted by name whose
// records are in upload and slot-reuse order. Each text fits one block.
FileBaseBytes BuildFileBaseInSlots(const std::vector<TestFile>& files, const std::vector<std::size_t>& slots);
// A fixed shuffle of `count` slots (count no multiple of 1009): the index in
// one order, the data records in another, as in a directory sorted by name.
std::vector<std::size_t> ShuffledSlots(std::size_t count);

// Writes DIR/CODE.ixb, .dat and .exb.
void WriteFileBase(const std::string& directory, const std::string& areaCode, const FileBaseBytes& bytes);

// Writes a whole file; aborts on failure (a broken fixture is no test).
void WriteWholeFile(const std::string& path, std::string_view bytes);
// Reads a whole file; `exists` is false when it cannot be opened.
std::string ReadWholeFile(const std::string& path, bool* exists = nullptr);

}  // namespace fbpage::testing
