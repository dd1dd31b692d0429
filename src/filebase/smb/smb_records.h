// Decoding the records of a current-format file base from their bytes: the
// base header, an index record, a file's header (fixed part, data-field
// descriptors, header fields). No file is touched here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "filebase/smb/smb_layout.h"

namespace fbpage::smb {

struct BaseHeader {
  std::uint16_t version = 0;
  std::uint32_t lastFile = 0;
  std::uint32_t totalFiles = 0;
  std::uint32_t headerOffset = 0;
  std::uint16_t attr = 0;
};

enum class BaseError { kNone, kShort, kNotSmb, kOldVersion, kNotFileBase };

// Decodes the first 32 bytes of `bytes`; fewer is kShort.
BaseError DecodeBaseHeader(std::string_view bytes, BaseHeader& header);
// "not a file base" and the like, for the reason line; empty for kNone.
std::string_view BaseErrorText(BaseError error);

struct IndexRecord {
  std::uint64_t size = 0;  // 48 bits
  std::uint32_t headerOffset = 0;
  std::uint32_t number = 0;  // 0: no file
  std::uint32_t time = 0;    // the upload time, seconds since 1970 UTC, unsigned
  std::string_view name;     // into the decoded bytes: cut at its NUL, at most 64 bytes
};

// Decodes the 128 bytes at `bytes`.
IndexRecord DecodeIndexRecord(const char* bytes);

struct FixedPart {
  std::uint16_t type = 0;
  std::uint16_t length = 0;  // fixed part + descriptors + fields, no padding
  std::uint16_t attr = 0;
  std::uint32_t dataOffset = 0;
  std::uint16_t dataFields = 0;
  std::uint32_t importedTime = 0;  // the upload time, seconds since 1970 UTC, unsigned
  std::uint32_t downloads = 0;
  bool deleted() const { return (attr & kDeletedAttr) != 0; }
  bool anonymous() const { return (attr & kAnonymousAttr) != 0; }
};

enum class HeaderError { kNone, kBadId, kBadType, kBadLength, kFieldPastLength };

// Decodes the 70 bytes at `bytes`. The id and the type are checked here; a
// length too small for the fixed part and the descriptors is kBadLength.
HeaderError DecodeFixedPart(const char* bytes, FixedPart& fixed);
std::string_view HeaderErrorText(HeaderError error);

struct DataField {
  std::uint16_t type = 0;
  std::uint32_t offset = 0;  // from the header's data offset
  std::uint32_t length = 0;
};

DataField DecodeDataField(const char* bytes);

struct FileHeader {
  FixedPart fixed;
  std::optional<DataField> body;  // the extended description's field, if any
  std::optional<std::string_view> subject;  // the last of each, into the decoded bytes
  std::optional<std::string_view> summary;
  std::optional<std::string_view> uploader;  // the last SENDER field; never one of an anonymous upload
};

// Decodes a whole header record: `record` holds at least the fixed part and
// is cut at the header's length. The body is the first text field longer
// than its 2 translation bytes. A field that runs past the length is
// kFieldPastLength; a deleted header is decoded like any other.
HeaderError DecodeFileHeader(std::string_view record, FileHeader& header);

// The first four bytes of `name` from byte `at` on, A-Z folded to a-z, as
// one number that orders like the bytes (the first in the highest bits);
// bytes past the name count as 0.
std::uint32_t FoldedKey(std::string_view name, std::size_t at);

}  // namespace fbpage::smb
