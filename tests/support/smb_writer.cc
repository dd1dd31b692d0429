/*
 * Encodes SmbTestFile values as the bytes of a file base: headers in .shd, texts in .sdt, index
 * records in .sid. AppendFile does this for both BuildSmbBase, which gathers the base in memory,
 * and SmbBaseWriter, which sends one file's bytes at a time to disk. SmbBaseState carries numbers
 * and absolute offsets from file to file. The base header holds the counts, so it is filled in
 * last, over 32 bytes reserved at the start.
 */
#include "smb_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "filebase/smb/smb_layout.h"
#include "filebase_writer.h"

namespace fbpage::testing {
namespace {

using namespace fbpage::smb;

constexpr std::uint16_t kVersion = 0x0310;
constexpr std::uint16_t kFileAttr = 0x8000;

// Rounds what was added since `start` up to whole blocks: 256 bytes stay 256, 257 become 512.
// Counting from `start` matters because .shd blocks begin after the 32-byte base header, not at
// multiples of 256.
void PadToBlock(std::string& bytes, std::size_t start) {
  const std::size_t used = bytes.size() - start;
  bytes.resize(start + (used + kSmbBlock - 1) / kSmbBlock * kSmbBlock, '\0');
}

void PutField(std::string& bytes, std::uint16_t type, std::string_view data) {
  std::string head(FieldLayout::kSize, '\0');
  Put16(head, FieldLayout::kTypeOffset, type);
  Put16(head, FieldLayout::kLengthOffset, static_cast<std::uint16_t>(data.size()));
  bytes += head;
  bytes += data;
}

}  // namespace

// Low byte first, so 0x0310 becomes 10 03. `bytes` must already hold at + 2 bytes; nothing grows
// here.
void Put16(std::string& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

void Put32(std::string& bytes, std::size_t at, std::uint32_t value) {
  Put16(bytes, at, static_cast<std::uint16_t>(value & 0xFFFF));
  Put16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

std::string SmbIndexName(std::string_view name) {
  if (name.size() <= kIndexNameMax) return std::string(name);
  const std::size_t dot = name.rfind('.');
  // The extension, dot included, has to leave room for at least one byte before it. A 70-byte name
  // ending in .zip keeps its first 60 bytes plus .zip.
  if (dot == std::string_view::npos || name.size() - dot >= kIndexNameMax) {
    return std::string(name.substr(0, kIndexNameMax));
  }
  const std::string_view extension = name.substr(dot);
  return std::string(name.substr(0, kIndexNameMax - extension.size())) + std::string(extension);
}

namespace {

// Appends one file's header, text and index record to `out`, whose .shd and
// .sdt parts begin at the state's sizes of those files.
void AppendFile(SmbBaseState& state, const SmbTestFile& file, SmbBaseBytes& out) {
  ++state.number;
  // headerStart is a position in `out`, which SmbBaseWriter empties between files; headerAt is the
  // offset in the finished .shd, which the index record needs.
  const std::size_t headerStart = out.shd.size();
  const auto headerAt = static_cast<std::uint32_t>(state.shdSize);

  std::uint32_t dataOffset = 0;
  std::string descriptor;
  if (file.text) {
    dataOffset = static_cast<std::uint32_t>(state.sdtSize);
    const std::size_t dataStart = out.sdt.size();
    out.sdt += std::string(2, '\0') + *file.text;  // no translation
    PadToBlock(out.sdt, dataStart);
    state.sdtSize += out.sdt.size() - dataStart;
    descriptor.assign(DataFieldLayout::kSize, '\0');
    Put16(descriptor, DataFieldLayout::kTypeOffset, kTextBodyType);
    Put32(descriptor, DataFieldLayout::kOffsetOffset, 0);
    // Counts the two leading zero bytes but not the padding: the text "hello" gives 7.
    Put32(descriptor, DataFieldLayout::kLengthOffset, static_cast<std::uint32_t>(file.text->size() + 2));
  }

  std::string header(HeaderLayout::kSize, '\0');
  header.replace(HeaderLayout::kIdOffset, HeaderLayout::kIdWidth, kHeaderId, HeaderLayout::kIdWidth);
  Put16(header, HeaderLayout::kTypeOffset, kFileType);
  Put16(header, HeaderLayout::kVersionOffset, kVersion);
  Put16(header, HeaderLayout::kAttrOffset,
        static_cast<std::uint16_t>(kFileAttr | (file.deleted ? kDeletedAttr : 0) | (file.anonymous ? kAnonymousAttr : 0)));
  Put32(header, HeaderLayout::kImportedTimeOffset, file.uploadTime);
  Put32(header, HeaderLayout::kDownloadsOffset, file.downloads);
  Put32(header, HeaderLayout::kNumberOffset, state.number);
  Put32(header, HeaderLayout::kDataOffsetOffset, dataOffset);
  Put16(header, HeaderLayout::kDataFieldsOffset, file.text ? 1 : 0);
  header += descriptor;
  PutField(header, kSubjectType, file.name);
  if (file.summary) PutField(header, kSummaryType, *file.summary);
  for (const SmbField& field : file.moreFields) PutField(header, field.type, field.data);
  // Set after the last field and before the padding, so the length leaves out the zeros that fill
  // the block.
  Put16(header, HeaderLayout::kLengthOffset, static_cast<std::uint16_t>(header.size()));
  out.shd += header;
  PadToBlock(out.shd, headerStart);
  state.shdSize += out.shd.size() - headerStart;
  // By now a deleted file has used up a number and its blocks, so later files' numbers and offsets
  // count it.
  if (file.deleted) return;

  ++state.live;
  std::string record(IndexLayout::kSize, '\0');
  // The size is split: 5 GiB, 0x140000000, puts 0x40000000 here and 1 in the extension.
  Put32(record, IndexLayout::kSizeOffset, static_cast<std::uint32_t>(file.size & 0xFFFFFFFF));
  Put16(record, IndexLayout::kSizeExtOffset, static_cast<std::uint16_t>((file.size >> 32) & 0xFFFF));
  Put16(record, IndexLayout::kAttrOffset, static_cast<std::uint16_t>(kFileAttr | (file.anonymous ? kAnonymousAttr : 0)));
  Put32(record, IndexLayout::kTimeOffset, file.uploadTime);
  Put32(record, IndexLayout::kHeaderOffsetOffset, headerAt);
  Put32(record, IndexLayout::kNumberOffset, state.number);
  const std::string indexName = file.indexName ? *file.indexName : SmbIndexName(file.name);
  // Replaces as many bytes as it inserts, so the record keeps its length and a shorter name is
  // followed by zeros.
  record.replace(IndexLayout::kNameOffset, std::min(indexName.size(), IndexLayout::kNameWidth), indexName, 0,
                 IndexLayout::kNameWidth);
  out.sid += record;
}

std::string BaseHeaderBytes(const SmbBaseState& state) {
  std::string bytes(BaseLayout::kSize, '\0');
  bytes.replace(BaseLayout::kIdOffset, BaseLayout::kIdWidth, kBaseId, BaseLayout::kIdWidth);
  Put16(bytes, BaseLayout::kVersionOffset, kVersion);
  Put16(bytes, BaseLayout::kLengthOffset, BaseLayout::kSize);
  Put32(bytes, BaseLayout::kLastFileOffset, state.number);
  Put32(bytes, BaseLayout::kTotalFilesOffset, state.live);
  Put32(bytes, BaseLayout::kHeaderOffsetOffset, BaseLayout::kSize);
  Put16(bytes, BaseLayout::kAttrOffset, kFileBaseAttr);
  return bytes;
}

void WriteOrDie(std::ofstream& out, const std::string& path, std::string_view bytes) {
  // A stream that did not open is still in its failed state here, so even an empty write reports
  // it.
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write fixture %s\n", path.c_str());
    std::abort();
  }
}

}  // namespace

SmbBaseBytes BuildSmbBase(const std::vector<SmbTestFile>& files) {
  SmbBaseBytes bytes;
  SmbBaseState state;
  bytes.shd.assign(BaseLayout::kSize, '\0');
  for (const SmbTestFile& file : files) AppendFile(state, file, bytes);
  bytes.shd.replace(0, BaseLayout::kSize, BaseHeaderBytes(state));
  return bytes;
}

// The header written now has zero counts; it occupies the 32 bytes so that the first Add lands at
// the offset state_ starts from.
SmbBaseWriter::SmbBaseWriter(const std::string& directory, const std::string& areaCode)
    : base_(directory + "/" + areaCode) {
  shd_.open(base_ + ".shd", std::ios::binary | std::ios::trunc);
  sid_.open(base_ + ".sid", std::ios::binary | std::ios::trunc);
  sdt_.open(base_ + ".sdt", std::ios::binary | std::ios::trunc);
  // The base header goes here at Finish, when the counts are known.
  WriteOrDie(shd_, base_ + ".shd", BaseHeaderBytes(state_));
  WriteOrDie(sid_, base_ + ".sid", {});
  WriteOrDie(sdt_, base_ + ".sdt", {});
}

void SmbBaseWriter::Add(const SmbTestFile& file) {
  pending_.shd.clear();
  pending_.sid.clear();
  pending_.sdt.clear();
  AppendFile(state_, file, pending_);
  WriteOrDie(shd_, base_ + ".shd", pending_.shd);
  WriteOrDie(sid_, base_ + ".sid", pending_.sid);
  WriteOrDie(sdt_, base_ + ".sdt", pending_.sdt);
}

void SmbBaseWriter::Finish() {
  // The header has a fixed size, so writing it again at the start leaves the file headers behind
  // it untouched. Add must not follow.
  shd_.seekp(0);
  WriteOrDie(shd_, base_ + ".shd", BaseHeaderBytes(state_));
  // Closing flushes what is still buffered; if that fails, the empty WriteOrDie finds the stream
  // failed and aborts with the usual message.
  const auto close = [this](std::ofstream& out, const char* extension) {
    out.close();
    if (!out) WriteOrDie(out, base_ + extension, {});
  };
  close(shd_, ".shd");
  close(sid_, ".sid");
  close(sdt_, ".sdt");
}

void WriteSmbBase(const std::string& directory, const std::string& areaCode, const SmbBaseBytes& bytes) {
  const std::string base = directory + "/" + areaCode;
  WriteWholeFile(base + ".shd", bytes.shd);
  WriteWholeFile(base + ".sid", bytes.sid);
  WriteWholeFile(base + ".sdt", bytes.sdt);
}

// An open-file lock, which conflicts with the reader's shared one even
// within one process.
SmbWriteLock::SmbWriteLock(const std::string& shdPath) : fd_(::open(shdPath.c_str(), O_RDWR | O_CLOEXEC)) {
  // Zeroed because an open-file lock requires l_pid to be 0; l_start 0 puts the range at the first
  // byte.
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_len = BaseLayout::kSize;
  // Does not wait: a failed open or a conflicting lock gives held_ false.
  held_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &lock) == 0;
}

// Closing the descriptor gives up the lock, and fd_ = -1 lets the destructor call this again after
// an explicit Release.
void SmbWriteLock::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  held_ = false;
}

}  // namespace fbpage::testing
