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

Failure Next(LegacyReader& reader, PageEntry& page, bool& done) {
  done = AtEnd(reader.index);
  if (done) return {};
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
