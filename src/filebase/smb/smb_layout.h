// The byte layouts of a current-format file base (.shd, .sid, .sdt): every
// field as an (offset, width) pair, and little-endian integers assembled
// from their bytes. Shared by the reader and the test writer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fbpage::smb {

// Bytes 0-31 of .shd: the base's id and status.
struct BaseLayout {
  // Offsets count from the first byte of .shd. These are plain constants and not members laid over
  // the file's bytes, so a compiler's padding and byte order can't shift a field.
  static constexpr std::size_t kIdOffset = 0;  // "SMB" Ctrl-Z
  static constexpr std::size_t kIdWidth = 4;
  static constexpr std::size_t kVersionOffset = 4;
  static constexpr std::size_t kVersionWidth = 2;
  static constexpr std::size_t kLengthOffset = 6;
  static constexpr std::size_t kLengthWidth = 2;
  static constexpr std::size_t kLastFileOffset = 8;
  static constexpr std::size_t kLastFileWidth = 4;
  static constexpr std::size_t kTotalFilesOffset = 12;
  static constexpr std::size_t kTotalFilesWidth = 4;
  // The doubled word is meant literally: this is where a field lies that itself holds an offset.
  // ScatterHeader gives no header for an index record that points below the base's header offset.
  static constexpr std::size_t kHeaderOffsetOffset = 16;  // where the first file header may start
  static constexpr std::size_t kHeaderOffsetWidth = 4;
  static constexpr std::size_t kMaxCrcsOffset = 20;
  static constexpr std::size_t kMaxCrcsWidth = 4;
  static constexpr std::size_t kMaxFilesOffset = 24;
  static constexpr std::size_t kMaxFilesWidth = 4;
  static constexpr std::size_t kMaxAgeOffset = 28;
  static constexpr std::size_t kMaxAgeWidth = 2;
  static constexpr std::size_t kAttrOffset = 30;
  static constexpr std::size_t kAttrWidth = 2;
  static constexpr std::size_t kSize = 32;
};
// Each assert ties a field's start to the end of the one before it, so a gap, an overlap or a
// mistyped width stops the build. Widening one field means moving every later offset and the total
// size too.
static_assert(BaseLayout::kVersionOffset == BaseLayout::kIdOffset + BaseLayout::kIdWidth);
static_assert(BaseLayout::kLengthOffset == BaseLayout::kVersionOffset + BaseLayout::kVersionWidth);
static_assert(BaseLayout::kLastFileOffset == BaseLayout::kLengthOffset + BaseLayout::kLengthWidth);
static_assert(BaseLayout::kTotalFilesOffset == BaseLayout::kLastFileOffset + BaseLayout::kLastFileWidth);
static_assert(BaseLayout::kHeaderOffsetOffset == BaseLayout::kTotalFilesOffset + BaseLayout::kTotalFilesWidth);
static_assert(BaseLayout::kMaxCrcsOffset == BaseLayout::kHeaderOffsetOffset + BaseLayout::kHeaderOffsetWidth);
static_assert(BaseLayout::kMaxFilesOffset == BaseLayout::kMaxCrcsOffset + BaseLayout::kMaxCrcsWidth);
static_assert(BaseLayout::kMaxAgeOffset == BaseLayout::kMaxFilesOffset + BaseLayout::kMaxFilesWidth);
static_assert(BaseLayout::kAttrOffset == BaseLayout::kMaxAgeOffset + BaseLayout::kMaxAgeWidth);
static_assert(BaseLayout::kSize == BaseLayout::kAttrOffset + BaseLayout::kAttrWidth);

// The literal's own NUL makes this array five bytes long while the field is four, so a comparison
// has to use kIdWidth and not sizeof.
inline constexpr char kBaseId[] = "SMB\x1a";
// Stored low byte first, this value is the bytes 10 01 in the file.
inline constexpr std::uint16_t kOldestVersion = 0x0110;
inline constexpr std::uint16_t kFileBaseAttr = 0x0008;

// One 128-byte .sid record per live file, in upload order.
struct IndexLayout {
  static constexpr std::size_t kSizeOffset = 0;  // low 32 bits of the file's size
  static constexpr std::size_t kSizeWidth = 4;
  // The two parts join as low | ext << 32, which needs a 64-bit type: low 1 with ext 1 is
  // 4294967297 bytes.
  static constexpr std::size_t kSizeExtOffset = 4;  // bits 32-47; 0 in v3.19 bases
  static constexpr std::size_t kSizeExtWidth = 2;
  static constexpr std::size_t kAttrOffset = 6;
  static constexpr std::size_t kAttrWidth = 2;
  // The value counts from the start of .shd, not from the first header. ScatterHeader also needs
  // at least HeaderLayout::kSize bytes from there to the file's end, or it treats the header as
  // absent.
  static constexpr std::size_t kHeaderOffsetOffset = 8;  // the file's header in .shd
  static constexpr std::size_t kHeaderOffsetWidth = 4;
  static constexpr std::size_t kNumberOffset = 12;
  static constexpr std::size_t kNumberWidth = 4;
  static constexpr std::size_t kTimeOffset = 16;
  static constexpr std::size_t kTimeWidth = 4;
  static constexpr std::size_t kNameOffset = 20;  // ends at its first NUL or after 64 bytes
  // An odd width, so the hash after it starts at the odd offset 85. FindParts falls back to the
  // index's name when the header carries no subject field.
  static constexpr std::size_t kNameWidth = 65;
  static constexpr std::size_t kHashOffset = 85;
  static constexpr std::size_t kHashWidth = 43;
  // This is the stride of .sid: ScatterFiles finds record n at n * 128, so record 3 starts at byte
  // 384, and widens n to 64 bits first so that a large index doesn't overflow. The copy's runs
  // hold a whole record as well, so PutRun's sizes and TakeRuns' steps both depend on it.
  static constexpr std::size_t kSize = 128;
};
static_assert(IndexLayout::kSizeExtOffset == IndexLayout::kSizeOffset + IndexLayout::kSizeWidth);
static_assert(IndexLayout::kAttrOffset == IndexLayout::kSizeExtOffset + IndexLayout::kSizeExtWidth);
static_assert(IndexLayout::kHeaderOffsetOffset == IndexLayout::kAttrOffset + IndexLayout::kAttrWidth);
static_assert(IndexLayout::kNumberOffset == IndexLayout::kHeaderOffsetOffset + IndexLayout::kHeaderOffsetWidth);
static_assert(IndexLayout::kTimeOffset == IndexLayout::kNumberOffset + IndexLayout::kNumberWidth);
static_assert(IndexLayout::kNameOffset == IndexLayout::kTimeOffset + IndexLayout::kTimeWidth);
static_assert(IndexLayout::kHashOffset == IndexLayout::kNameOffset + IndexLayout::kNameWidth);
static_assert(IndexLayout::kSize == IndexLayout::kHashOffset + IndexLayout::kHashWidth);

// Byte 64 of the name field is taken as a NUL whatever it holds.
inline constexpr std::size_t kIndexNameMax = 64;

// The fixed part of a file's header record in .shd.
struct HeaderLayout {
  // FindParts looks at a bad id or type before the deleted mark, so a damaged header is kept as
  // records even where its deleted bit is set.
  static constexpr std::size_t kIdOffset = 0x00;  // "SHD" Ctrl-Z
  static constexpr std::size_t kIdWidth = 4;
  static constexpr std::size_t kTypeOffset = 0x04;
  static constexpr std::size_t kTypeWidth = 2;
  static constexpr std::size_t kVersionOffset = 0x06;
  static constexpr std::size_t kVersionWidth = 2;
  // ScatterHeader reads the 70 fixed bytes first, then takes the larger of 70 and this length: 40
  // still gives 70, 300 gives 300. Being two bytes wide it can't pass 0xFFFF, which is why
  // kBufferSize is at least that.
  static constexpr std::size_t kLengthOffset = 0x08;  // fixed part + descriptors + fields
  static constexpr std::size_t kLengthWidth = 2;
  static constexpr std::size_t kAttrOffset = 0x0A;
  static constexpr std::size_t kAttrWidth = 2;
  static constexpr std::size_t kAuxAttrOffset = 0x0C;
  static constexpr std::size_t kAuxAttrWidth = 4;
  static constexpr std::size_t kNetAttrOffset = 0x10;
  static constexpr std::size_t kNetAttrWidth = 2;
  static constexpr std::size_t kWrittenYearOffset = 0x12;
  static constexpr std::size_t kWrittenYearWidth = 2;
  static constexpr std::size_t kWrittenTimeOffset = 0x14;
  static constexpr std::size_t kWrittenTimeWidth = 4;
  static constexpr std::size_t kWrittenZoneOffset = 0x18;
  static constexpr std::size_t kWrittenZoneWidth = 2;
  static constexpr std::size_t kImportedTimeOffset = 0x1A;
  static constexpr std::size_t kImportedTimeWidth = 4;
  static constexpr std::size_t kImportedZoneOffset = 0x1E;
  static constexpr std::size_t kImportedZoneWidth = 2;
  static constexpr std::size_t kNumberOffset = 0x20;
  static constexpr std::size_t kNumberWidth = 4;
  // The links are kept as one block, with no offsets for what is inside; its 20 bytes carry 0x24
  // (36) to 0x38 (56).
  static constexpr std::size_t kThreadOffset = 0x24;  // thread links, attempts, votes, thread id
  static constexpr std::size_t kThreadWidth = 20;
  static constexpr std::size_t kDownloadsOffset = 0x38;
  static constexpr std::size_t kDownloadsWidth = 4;
  static constexpr std::size_t kLastDownloadOffset = 0x3C;
  static constexpr std::size_t kLastDownloadWidth = 4;
  // A descriptor's offset is added to this one: 1000 here and 50 there put the data at byte 1050
  // of .sdt. Two 32-bit values can add up to more than 32 bits hold, so the sum belongs in 64
  // bits.
  static constexpr std::size_t kDataOffsetOffset = 0x40;  // the file's data in .sdt
  static constexpr std::size_t kDataOffsetWidth = 4;
  // The count also tells where the header fields begin, at 70 + 10 * count: two descriptors put
  // the first field at byte 90 of the header.
  static constexpr std::size_t kDataFieldsOffset = 0x44;  // how many descriptors follow
  static constexpr std::size_t kDataFieldsWidth = 2;
  // The fixed part isn't a multiple of four, and the four-byte imported time sits at 0x1A, so an
  // ordinary struct would be padded to a different shape.
  static constexpr std::size_t kSize = 70;
};
static_assert(HeaderLayout::kTypeOffset == HeaderLayout::kIdOffset + HeaderLayout::kIdWidth);
static_assert(HeaderLayout::kVersionOffset == HeaderLayout::kTypeOffset + HeaderLayout::kTypeWidth);
static_assert(HeaderLayout::kLengthOffset == HeaderLayout::kVersionOffset + HeaderLayout::kVersionWidth);
static_assert(HeaderLayout::kAttrOffset == HeaderLayout::kLengthOffset + HeaderLayout::kLengthWidth);
static_assert(HeaderLayout::kAuxAttrOffset == HeaderLayout::kAttrOffset + HeaderLayout::kAttrWidth);
static_assert(HeaderLayout::kNetAttrOffset == HeaderLayout::kAuxAttrOffset + HeaderLayout::kAuxAttrWidth);
static_assert(HeaderLayout::kWrittenYearOffset == HeaderLayout::kNetAttrOffset + HeaderLayout::kNetAttrWidth);
static_assert(HeaderLayout::kWrittenTimeOffset ==
              HeaderLayout::kWrittenYearOffset + HeaderLayout::kWrittenYearWidth);
static_assert(HeaderLayout::kWrittenZoneOffset ==
              HeaderLayout::kWrittenTimeOffset + HeaderLayout::kWrittenTimeWidth);
static_assert(HeaderLayout::kImportedTimeOffset ==
              HeaderLayout::kWrittenZoneOffset + HeaderLayout::kWrittenZoneWidth);
static_assert(HeaderLayout::kImportedZoneOffset ==
              HeaderLayout::kImportedTimeOffset + HeaderLayout::kImportedTimeWidth);
static_assert(HeaderLayout::kNumberOffset == HeaderLayout::kImportedZoneOffset + HeaderLayout::kImportedZoneWidth);
static_assert(HeaderLayout::kThreadOffset == HeaderLayout::kNumberOffset + HeaderLayout::kNumberWidth);
static_assert(HeaderLayout::kDownloadsOffset == HeaderLayout::kThreadOffset + HeaderLayout::kThreadWidth);
static_assert(HeaderLayout::kLastDownloadOffset == HeaderLayout::kDownloadsOffset + HeaderLayout::kDownloadsWidth);
static_assert(HeaderLayout::kDataOffsetOffset ==
              HeaderLayout::kLastDownloadOffset + HeaderLayout::kLastDownloadWidth);
static_assert(HeaderLayout::kDataFieldsOffset == HeaderLayout::kDataOffsetOffset + HeaderLayout::kDataOffsetWidth);
static_assert(HeaderLayout::kSize == HeaderLayout::kDataFieldsOffset + HeaderLayout::kDataFieldsWidth);

inline constexpr char kHeaderId[] = "SHD\x1a";
inline constexpr std::uint16_t kFileType = 4;
// A mask for one bit of the attribute field, whose other bits may be set beside it. The copy keeps
// only a 12-byte run head for a deleted file, without name, size or text.
inline constexpr std::uint16_t kDeletedAttr = 0x0010;
// The BBS keeps the uploader's name of an anonymous upload but never shows it.
inline constexpr std::uint16_t kAnonymousAttr = 0x0020;

// A data-field descriptor: one of `total_dfields` right after the fixed part.
struct DataFieldLayout {
  static constexpr std::size_t kTypeOffset = 0;
  static constexpr std::size_t kTypeWidth = 2;
  static constexpr std::size_t kOffsetOffset = 2;  // from the header's data offset
  static constexpr std::size_t kOffsetWidth = 4;
  // Four bytes can state far more than the kFieldBytesMax bytes a text buffer holds, so a read
  // into one must be limited by the buffer and not by this value alone.
  static constexpr std::size_t kLengthOffset = 6;  // translation words included
  static constexpr std::size_t kLengthWidth = 4;
  // The stride of the descriptors: number i starts at 70 + 10 * i in the header, so the second is
  // at byte 80 and its four-byte offset at 82, not on a four-byte boundary.
  static constexpr std::size_t kSize = 10;
};
static_assert(DataFieldLayout::kOffsetOffset == DataFieldLayout::kTypeOffset + DataFieldLayout::kTypeWidth);
static_assert(DataFieldLayout::kLengthOffset == DataFieldLayout::kOffsetOffset + DataFieldLayout::kOffsetWidth);
static_assert(DataFieldLayout::kSize == DataFieldLayout::kLengthOffset + DataFieldLayout::kLengthWidth);

// Zero is a real type here, so a zeroed type can't stand for a missing descriptor. kSenderType has
// the same value but belongs to the header fields, a separate list.
inline constexpr std::uint16_t kTextBodyType = 0x00;

// A header field's head; its data follows with no alignment.
struct FieldLayout {
  static constexpr std::size_t kTypeOffset = 0;
  static constexpr std::size_t kTypeWidth = 2;
  static constexpr std::size_t kLengthOffset = 2;
  static constexpr std::size_t kLengthWidth = 2;
  static constexpr std::size_t kSize = 4;
};
static_assert(FieldLayout::kLengthOffset == FieldLayout::kTypeOffset + FieldLayout::kTypeWidth);
static_assert(FieldLayout::kSize == FieldLayout::kLengthOffset + FieldLayout::kLengthWidth);

inline constexpr std::uint16_t kSenderType = 0x00;   // the uploader's name
// FindParts prefers this name to the index's, which stops at 64 bytes, and then cuts either at its
// first NUL and to 255 bytes.
inline constexpr std::uint16_t kSubjectType = 0x60;  // the full file name
// A file without this field gets an empty description, which is not a fault.
inline constexpr std::uint16_t kSummaryType = 0x61;  // the one-line description

// The `width` bytes at `bytes` as a little-endian unsigned number.
constexpr std::uint64_t LittleEndian(const char* bytes, std::size_t width) {
  // Eight bytes is the most this can hold; with a greater width the highest bytes would be shifted
  // out. A width of 0 gives 0 and reads nothing.
  std::uint64_t value = 0;
  // The loop starts at the last byte, the most significant, and counts i down to 1 so that the
  // unsigned index never wraps below zero. Bytes 10 01 (hex) give 0x01, then 0x0110.
  for (std::size_t i = width; i > 0; --i) {
    // Where char is signed, a byte such as 0xFF would widen to all ones and overwrite the higher
    // bytes already gathered; the cast keeps it at 255.
    value = value << 8 | static_cast<unsigned char>(bytes[i - 1]);
  }
  return value;
}
inline std::uint16_t Read16(const char* bytes) { return static_cast<std::uint16_t>(LittleEndian(bytes, 2)); }
// Byte-wise reading needs no alignment, which TakeRuns relies on: runs are packed end to end, so a
// name of odd length leaves the next run head at any address.
inline std::uint32_t Read32(const char* bytes) { return static_cast<std::uint32_t>(LittleEndian(bytes, 4)); }
// `value` as four little-endian bytes at `bytes`.
inline void Write32(char* bytes, std::uint32_t value) {
  // Lowest byte first, the reverse of Read32: 0x12345678 becomes 78 56 34 12. PutFound stores a
  // 64-bit size as two calls, low half first, and TakeRuns joins them in that order.
  for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace fbpage::smb
