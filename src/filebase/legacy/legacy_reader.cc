#include "filebase/legacy/legacy_reader.h"

#include "text/numbers.h"
#include "text/short_text.h"

namespace fbpage {

IoStatus OpenIndex(LegacyReader& reader, const std::string& basePath, platform::DirectoryNames& names) {
  reader.basePath = basePath;
  reader.names = &names;
  return OpenIndexFile(platform::ResolveName(ComposePath(basePath, ".ixb"), names), reader.index);
}

Failure Open(LegacyReader& reader) {
  FBPAGE_RETURN_IF_FAILED(MeasureIndexFile(reader.index));
  return OpenDataFile(platform::ResolveName(ComposePath(reader.basePath, ".dat"), *reader.names), reader.data);
}

namespace {

// The records of the file a few places ahead in the index buffer are asked
// of the memory now: in a directory sorted by name they lie all over the
// .dat and the .exb.
void PrefetchAhead(LegacyReader& reader) {
  constexpr std::size_t kAhead = 8;
  const IndexFile& index = reader.index;
  if (index.end - index.start < (kAhead + 1) * IndexLayout::kSize) return;
  const std::uint32_t dataOffset = DecodeIndexRecord(index.buffer + index.start + kAhead * IndexLayout::kSize).dataOffset;
  platform::Prefetch(reader.data.file, dataOffset, DataLayout::kSize);
  platform::Prefetch(reader.exb.file, ExtendedBlockStart(dataOffset), kExtendedBlockSize);
}

}  // namespace

Failure Next(LegacyReader& reader, PageEntry& page, bool& done) {
  done = AtEnd(reader.index);
  if (done) return {};
  PrefetchAhead(reader);
  FBPAGE_RETURN_IF_FAILED(ReadFileEntry(reader.index, reader.data, reader.entry));
  const FileEntry& file = reader.entry;
  if (file.hasExtended) {
    if (reader.exb.name.asked.empty()) {
      reader.exb.name = platform::ResolveName(ComposePath(reader.basePath, ".exb"), *reader.names);
    }
    FBPAGE_RETURN_IF_FAILED(ReadExtendedDescription(reader.exb, file.dataOffset, reader.extended));
  }
  page.fileName = file.page.fileName;
  page.sizeText = file.page.sizeText;
  page.description = file.page.description;
  page.extended = file.hasExtended ? LinesOf(reader.extended) : ExtendedLines{};
  page.bytes = TextToLong(file.page.sizeText);
  return {};
}

Failure Close(LegacyReader& reader) {
  FBPAGE_RETURN_IF_FAILED(CloseExtendedFile(reader.exb));
  FBPAGE_RETURN_IF_FAILED(CloseDataFile(reader.data));
  return CloseIndexFile(reader.index);
}

void CloseQuietly(LegacyReader& reader) {
  platform::CloseInputQuietly(reader.index.file);
  platform::CloseInputQuietly(reader.data.file);
  platform::CloseInputQuietly(reader.exb.file);
}

}  // namespace fbpage
