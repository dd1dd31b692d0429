/*
 * Reads an area's three files into page entries. OpenIndex comes first and stores the path and
 * name lookup that later steps use; Open then measures the index and opens the .dat, and Next
 * hands out one file per call until it sets `done`. In index order the records come straight from
 * the index buffer; in any other order the whole index is held in memory and walked through
 * `places`. LookAgain and the closing functions work on whatever is open at that point.
 */
#include "filebase/legacy/legacy_reader.h"

#include "text/numbers.h"
#include "text/short_text.h"

namespace fbpage {

IoStatus OpenIndex(LegacyReader& reader, const std::string& basePath, platform::DirectoryNames& names) {
  reader.basePath = basePath;
  // Only the address is kept, and Next may still use it to resolve the .exb, so `names` must
  // outlive the reading.
  reader.names = &names;
  return OpenIndexFile(platform::ResolveName(ComposePath(basePath, ".ixb"), names), reader.index);
}

Failure Open(LegacyReader& reader, FileOrder order) {
  FBPAGE_RETURN_IF_FAILED(MeasureIndexFile(reader.index));
  FBPAGE_RETURN_IF_FAILED(
      OpenDataFile(platform::ResolveName(ComposePath(reader.basePath, ".dat"), *reader.names), reader.data));
  // Any order other than kName or kNewest becomes kBase, so the later tests against kBase alone
  // tell the two ways of reading apart.
  reader.order = order == FileOrder::kName || order == FileOrder::kNewest ? order : FileOrder::kBase;
  reader.records.clear();
  reader.places.clear();
  reader.next = 0;
  if (reader.order == FileOrder::kBase) return {};
  FBPAGE_RETURN_IF_FAILED(ReadWholeIndex(reader.index, reader.records));
  // `places` holds record numbers into `records`, so the two must stay in step until the last
  // file.
  reader.places = LegacyOrder(std::string_view(reader.records.data(), reader.records.size()), reader.order);
  return {};
}

namespace {

// The .dat record and .exb block of the file a few places ahead are asked
// of the memory now: in a directory sorted by name, and in any order but the
// index's, they lie all over the .dat and the .exb.
constexpr std::size_t kAhead = 8;

void PrefetchFile(LegacyReader& reader, const char* indexRecord) {
  const std::uint32_t dataOffset = DecodeIndexRecord(indexRecord).dataOffset;
  platform::Prefetch(reader.data.file, dataOffset, DataLayout::kSize);
  platform::Prefetch(reader.exb.file, ExtendedBlockStart(dataOffset), kExtendedBlockSize);
}

// The next file's entry: from the index as it is read, or in the order.
Failure NextFileEntry(LegacyReader& reader, bool& done) {
  if (reader.order == FileOrder::kBase) {
    done = AtEnd(reader.index);
    if (done) return {};
    const IndexFile& index = reader.index;
    // Nine whole records, 198 bytes, must be buffered: the one 8 places ahead starts 176 bytes on
    // and ends at 198.
    if (index.end - index.start >= (kAhead + 1) * IndexLayout::kSize) {
      PrefetchFile(reader, index.buffer + index.start + kAhead * IndexLayout::kSize);
    }
    return ReadFileEntry(reader.index, reader.data, reader.entry);
  }
  done = reader.next == reader.places.size();
  if (done) return {};
  // With 10 places and `next` at 1, 9 are left and place 9 is asked for; at 2, 8 are left and
  // nothing is.
  if (reader.places.size() - reader.next > kAhead) {
    PrefetchFile(reader, reader.records.data() + std::size_t{reader.places[reader.next + kAhead]} * IndexLayout::kSize);
  }
  const char* record = reader.records.data() + std::size_t{reader.places[reader.next++]} * IndexLayout::kSize;
  char data[DataLayout::kSize];
  FBPAGE_RETURN_IF_FAILED(ReadDataRecord(reader.data, DecodeIndexRecord(record).dataOffset, data));
  DecodeFileEntry(record, data, reader.entry);
  return {};
}

}  // namespace

Failure Next(LegacyReader& reader, PageEntry& page, bool& done) {
  FBPAGE_RETURN_IF_FAILED(NextFileEntry(reader, done));
  if (done) return {};
  const FileEntry& file = reader.entry;
  if (file.hasExtended) {
    // An empty `asked` means the name is still to be resolved, so the lookup is done once per
    // area.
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
  page.uploadTime = file.page.uploadTime;
  page.downloads = file.page.downloads;
  page.uploader = file.page.uploader;
  return {};
}

Failure LookAgain(LegacyReader& reader, bool& changed) {
  const auto look = [&changed](platform::InputFile& input, std::string_view name) {
    // A descriptor below 0 is a file not opened, such as the .exb of an area where no file is
    // described so far.
    if (input.file.fd < 0) return Failure{};
    return platform::Check(platform::Place::kRecheckInput, platform::LookAgain(input, changed), name);
  };
  FBPAGE_RETURN_IF_FAILED(look(reader.index.file, reader.index.name));
  FBPAGE_RETURN_IF_FAILED(look(reader.data.file, reader.data.name));
  return look(reader.exb.file, reader.exb.name.asked);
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
