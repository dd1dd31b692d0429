/*
 * Decodes raw records by offset into plain structs and reports a malformed one as an error value,
 * which a matching function puts into words. A file's header is decoded in stages: the fixed part
 * comes first, and its length and descriptor count then bound the walks over the descriptors and
 * the header fields. Names and texts in the results are views into the caller's bytes, which must
 * outlive them.
 */
#include "filebase/smb/smb_records.h"

#include <cstring>

namespace fbpage::smb {
namespace {

// Compares the four id characters but not the literal's closing NUL; the caller has made sure that
// four bytes can be read.
bool HasId(const char* bytes, const char (&id)[5]) { return std::memcmp(bytes, id, 4) == 0; }

}  // namespace

// The version and attribute tests come after the fields are stored, so a base refused by them
// still leaves its decoded values in the header. A short or foreign one leaves it untouched.
BaseError DecodeBaseHeader(std::string_view bytes, BaseHeader& header) {
  using L = BaseLayout;
  if (bytes.size() < L::kSize) return BaseError::kShort;
  const char* b = bytes.data();
  if (!HasId(b + L::kIdOffset, kBaseId)) return BaseError::kNotSmb;
  header.version = Read16(b + L::kVersionOffset);
  header.lastFile = Read32(b + L::kLastFileOffset);
  header.totalFiles = Read32(b + L::kTotalFilesOffset);
  header.headerOffset = Read32(b + L::kHeaderOffsetOffset);
  header.attr = Read16(b + L::kAttrOffset);
  if (header.version < kOldestVersion) return BaseError::kOldVersion;
  if ((header.attr & kFileBaseAttr) == 0) return BaseError::kNotFileBase;
  return BaseError::kNone;
}

std::string_view BaseErrorText(BaseError error) {
  switch (error) {
    case BaseError::kNone:
      return {};
    case BaseError::kShort:
      return "the base header is cut short";
    case BaseError::kNotSmb:
      return "no base id";
    case BaseError::kOldVersion:
      return "the base's version is too old";
    case BaseError::kNotFileBase:
      return "not a file base";
  }
  return {};
}

IndexRecord DecodeIndexRecord(const char* bytes) {
  using L = IndexLayout;
  IndexRecord record;
  // The extension supplies bits 32 to 47: a low part of 16 and an extension of 1 give 4294967296 +
  // 16 = 4294967312.
  record.size = LittleEndian(bytes + L::kSizeOffset, L::kSizeWidth) |
                LittleEndian(bytes + L::kSizeExtOffset, L::kSizeExtWidth) << 32;
  record.headerOffset = Read32(bytes + L::kHeaderOffsetOffset);
  record.number = Read32(bytes + L::kNumberOffset);
  record.time = Read32(bytes + L::kTimeOffset);
  const char* name = bytes + L::kNameOffset;
  // A name that fills its field has no NUL, so the search is bounded and the whole width is then
  // taken.
  const void* nul = std::memchr(name, '\0', kIndexNameMax);
  record.name = std::string_view(name, nul == nullptr ? kIndexNameMax : static_cast<const char*>(nul) - name);
  return record;
}

HeaderError DecodeFixedPart(const char* bytes, FixedPart& fixed) {
  using L = HeaderLayout;
  if (!HasId(bytes + L::kIdOffset, kHeaderId)) return HeaderError::kBadId;
  fixed.type = Read16(bytes + L::kTypeOffset);
  fixed.length = Read16(bytes + L::kLengthOffset);
  fixed.attr = Read16(bytes + L::kAttrOffset);
  fixed.dataOffset = Read32(bytes + L::kDataOffsetOffset);
  fixed.dataFields = Read16(bytes + L::kDataFieldsOffset);
  fixed.importedTime = Read32(bytes + L::kImportedTimeOffset);
  fixed.downloads = Read32(bytes + L::kDownloadsOffset);
  if (fixed.type != kFileType) return HeaderError::kBadType;
  // Once this holds, the descriptors all lie within the length, so DecodeFileHeader can read them
  // without a bounds test for each.
  if (fixed.length < L::kSize + std::size_t{fixed.dataFields} * DataFieldLayout::kSize) {
    return HeaderError::kBadLength;
  }
  return HeaderError::kNone;
}

std::string_view HeaderErrorText(HeaderError error) {
  switch (error) {
    case HeaderError::kNone:
      return {};
    case HeaderError::kBadId:
      return "no file header";
    case HeaderError::kBadType:
      return "the header is not a file's";
    case HeaderError::kBadLength:
      return "the header's length is too small for its data fields";
    case HeaderError::kFieldPastLength:
      return "a header field runs past the header's length";
  }
  return {};
}

DataField DecodeDataField(const char* bytes) {
  using L = DataFieldLayout;
  return DataField{Read16(bytes + L::kTypeOffset), Read32(bytes + L::kOffsetOffset), Read32(bytes + L::kLengthOffset)};
}

HeaderError DecodeFileHeader(std::string_view record, FileHeader& header) {
  // Clears what an earlier file left, since the optional fields are set only when found.
  header = FileHeader{};
  if (record.size() < HeaderLayout::kSize) return HeaderError::kBadLength;
  if (const HeaderError error = DecodeFixedPart(record.data(), header.fixed); error != HeaderError::kNone) {
    return error;
  }
  if (record.size() < header.fixed.length) return HeaderError::kBadLength;
  // Drops padding and whatever else follows the header, so that the field walk below can end
  // exactly at the record's end.
  record = record.substr(0, header.fixed.length);

  std::size_t at = HeaderLayout::kSize;
  for (std::uint16_t i = 0; i < header.fixed.dataFields; ++i, at += DataFieldLayout::kSize) {
    const DataField field = DecodeDataField(record.data() + at);
    // Two bytes hold only the translation list: no text.
    if (!header.body && field.type == kTextBodyType && field.length > 2) header.body = field;
  }
  // The position never passes the record's size, so the subtractions cannot wrap. A field of
  // length 0 still advances by its own type and length bytes, so the walk ends. Fewer leftover
  // bytes than those is an error, not padding.
  while (at < record.size()) {
    if (record.size() - at < FieldLayout::kSize) return HeaderError::kFieldPastLength;
    const std::uint16_t type = Read16(record.data() + at + FieldLayout::kTypeOffset);
    const std::size_t length = Read16(record.data() + at + FieldLayout::kLengthOffset);
    at += FieldLayout::kSize;
    if (record.size() - at < length) return HeaderError::kFieldPastLength;
    const std::string_view data = record.substr(at, length);
    if (type == kSubjectType) header.subject = data;
    if (type == kSummaryType) header.summary = data;
    if (type == kSenderType && !header.fixed.anonymous()) header.uploader = data;
    at += length;
  }
  return HeaderError::kNone;
}

std::uint32_t FoldedKey(std::string_view name, std::size_t at) {
  std::uint32_t key = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    // The unsigned cast keeps a byte above 0x7F from being sign-extended and spoiling the higher
    // bytes of the key.
    unsigned char c = i < name.size() ? static_cast<unsigned char>(name[i]) : 0;
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + ('a' - 'A'));
    // For "README.TXT" from byte 4 on, the bytes "ME.T" fold to "me.t" and give 0x6D652E74.
    key = key << 8 | c;
  }
  return key;
}

}  // namespace fbpage::smb
