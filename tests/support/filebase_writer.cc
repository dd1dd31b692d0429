/*
 * Builds the three files of a file base in memory from TestFile values, then writes them out. One
 * record number ties them together: the index record holds that number times 118 as the offset
 * into .dat, and the extended text starts at the number times 512 in .exb. BuildFileBase hands out
 * the numbers in file order, while BuildFileBaseInSlots takes them from the caller. Keeping the
 * bytes in strings lets a test alter them before WriteFileBase.
 */
#include "filebase_writer.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fbpage::testing {
namespace {

constexpr std::size_t kIndexRecord = 22;
constexpr std::size_t kDataRecord = 118;
constexpr std::size_t kBlock = 512;

// Field("12", 9) gives "12", one ETX and six spaces. A text of the full width or more is cut to
// the width and gets no ETX.
std::string Field(std::string_view text, std::size_t width) {
  std::string field(text.substr(0, width));
  if (field.size() < width) field.push_back('\x03');
  field.resize(width, ' ');
  return field;
}

}  // namespace

// Splits at the first dot and cuts what is too long: "LONGNAME1.TEXT" becomes "LONGNAMETEX".
// Without a dot the extension is three spaces.
std::string NameField(std::string_view dottedName) {
  const std::size_t dot = dottedName.find('.');
  std::string base(dottedName.substr(0, dot));
  std::string extension(dot == std::string_view::npos ? std::string_view() : dottedName.substr(dot + 1));
  base.resize(8, ' ');
  extension.resize(3, ' ');
  return base + extension;
}

// The offset takes bytes 11 to 13, lowest byte first: record 5 is at 590, or 0x24E, stored as 4E
// 02 00. Offsets above 0xFFFFFF do not fit.
std::string IndexRecordBytes(std::string_view nameField, std::uint32_t dataOffset) {
  std::string record(nameField.substr(0, 11));
  record.resize(11, ' ');
  record.push_back(static_cast<char>(dataOffset & 0xFF));
  record.push_back(static_cast<char>((dataOffset >> 8) & 0xFF));
  record.push_back(static_cast<char>((dataOffset >> 16) & 0xFF));
  record.resize(kIndexRecord, '\0');
  return record;
}

std::string DataRecordBytes(std::string_view size, std::string_view description, char marker) {
  std::string record = Field(size, 9) + Field(description, 58);
  record.resize(113, '\0');
  record.push_back(marker);
  record.resize(kDataRecord, '\0');
  return record;
}

// The widths must add up to 113 before the marker: 9 + 58 + 2, then 30 + 2, 5 + 2 and 3 + 2. The
// four bytes after it complete the 118. A count of more than five digits keeps its first five.
std::string DataRecordBytes(std::string_view size, std::string_view description, char marker,
                            std::string_view uploader, std::uint32_t downloads) {
  std::string record = Field(size, 9) + Field(description, 58) + "\r\n";
  std::string name(uploader.substr(0, 30));
  name.resize(30, '\x03');
  std::string count = std::to_string(downloads).substr(0, 5);
  count.resize(5, '\x03');
  record += name + "\r\n" + count + "\r\n0\x03\x03\r\n";
  record.push_back(marker);
  record += "00\r\n";
  return record;
}

std::string ExtendedBlock(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines[i];
  }
  text.push_back('\0');
  // Rounds up with the NUL already counted: 511 bytes of text fill one block exactly, 512 need
  // two.
  text.resize((text.size() + kBlock - 1) / kBlock * kBlock, '\0');
  return text;
}

FileBaseBytes BuildFileBase(const std::vector<TestFile>& files) {
  FileBaseBytes bytes;
  for (const TestFile& file : files) {
    // A file's data record number is the number of its first .exb block; a
    // description longer than one block leaves unused records in between.
    const std::size_t record = bytes.exb.size() / kBlock;
    const bool extended = !file.extended.empty();
    bytes.ixb += IndexRecordBytes(file.rawName ? file.name : NameField(file.name),
                                  static_cast<std::uint32_t>(record * kDataRecord));
    for (std::size_t i = 0; i < 4; ++i) {
      // Eight bytes before the end of a 22-byte record is byte 14; the time is stored lowest byte
      // first.
      bytes.ixb[bytes.ixb.size() - 8 + i] = static_cast<char>((file.uploadTime >> (8 * i)) & 0xFF);
    }
    // Fills the skipped records with zeros. If the first file's text takes two blocks, the next
    // record is number 2 and .dat grows from 118 to 236 bytes first.
    bytes.dat.resize(record * kDataRecord, '\0');
    // Gives a space for neither, '!' for extended, '"' for anonymous and '#' for both.
    const char marker = static_cast<char>(' ' + (extended ? 1 : 0) + (file.anonymous ? 2 : 0));
    bytes.dat += file.uploader.empty() ? DataRecordBytes(file.size, file.description, marker)
                                       : DataRecordBytes(file.size, file.description, marker, file.uploader,
                                                         file.downloads);
    // A file without extended text still takes a block, or the later record and block numbers
    // would drift apart.
    bytes.exb += extended ? ExtendedBlock(file.extended) : std::string(kBlock, '\0');
  }
  return bytes;
}

std::vector<std::size_t> ShuffledSlots(std::size_t count) {
  std::vector<std::size_t> slots(count);
  // 1009 is prime, so no slot repeats unless count is a multiple of it. A count of 5 gives 2, 1,
  // 0, 4, 3.
  for (std::size_t i = 0; i < count; ++i) slots[i] = (i * 1009 + 7) % count;
  return slots;
}

// Takes only the name, size, description and extended text from each file; the other values do not
// reach the bytes.
FileBaseBytes BuildFileBaseInSlots(const std::vector<TestFile>& files, const std::vector<std::size_t>& slots) {
  FileBaseBytes bytes;
  // Both files get their full size first, so that a replace can land in any slot. Each replacement
  // must be exactly as long as what it replaces, or the later slots would shift.
  bytes.dat.resize(files.size() * kDataRecord, '\0');
  bytes.exb.resize(files.size() * kBlock, '\0');
  for (std::size_t i = 0; i < files.size(); ++i) {
    const TestFile& file = files[i];
    const bool extended = !file.extended.empty();
    bytes.ixb += IndexRecordBytes(file.rawName ? file.name : NameField(file.name),
                                  static_cast<std::uint32_t>(slots[i] * kDataRecord));
    bytes.dat.replace(slots[i] * kDataRecord, kDataRecord, DataRecordBytes(file.size, file.description, extended ? '!' : ' '));
    if (extended) bytes.exb.replace(slots[i] * kBlock, kBlock, ExtendedBlock(file.extended));
  }
  return bytes;
}

void WriteWholeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Checked after close, since buffered bytes may only fail to reach the file then.
  if (!out) {
    std::fprintf(stderr, "cannot write fixture %s\n", path.c_str());
    std::abort();
  }
}

std::string ReadWholeFile(const std::string& path, bool* exists) {
  std::ifstream in(path, std::ios::binary);
  // Taken right after opening; the empty result alone cannot tell a missing file from an empty
  // one.
  if (exists != nullptr) *exists = static_cast<bool>(in);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFileBase(const std::string& directory, const std::string& areaCode, const FileBaseBytes& bytes) {
  const std::string base = directory + "/" + areaCode;
  WriteWholeFile(base + ".ixb", bytes.ixb);
  WriteWholeFile(base + ".dat", bytes.dat);
  WriteWholeFile(base + ".exb", bytes.exb);
}

}  // namespace fbpage::testing
