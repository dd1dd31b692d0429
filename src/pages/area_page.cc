#include "pages/area_page.h"

#include "filebase/extended_description.h"
#include "filebase/file_entry.h"
#include "pages/page_lines.h"
#include "text/helpers.h"
#include "text/text_file.h"

namespace fbpage {
namespace {

using platform::Check;
using platform::Place;

struct AreaFiles {
  IndexFile index;
  DataFile data;
  TextWriter page;
  ShortText pagePath;
  ShortText basePath;
  ExtendedDescription extended;  // slots reused for every described file
};

Failure WriteLine(AreaFiles& files, Place place, const ShortText& line) {
  return Check(place, WriteTextLine(files.page, line), files.pagePath.view());
}

// The lines of one file, the link and description lines composed straight
// into the page's buffer. Only the first write that fails is reported, so
// the lines pass on a plain status and it is checked once.
Failure WriteEntry(AreaFiles& files, const ShortText& urlPrefix, const FileEntry& entry) {
  IoStatus status = WriteTextLine(files.page, ShortText(kSeparatorLine));
  char* space = nullptr;
  if (status.ok()) status = BeginLine(files.page, space);
  if (status.ok()) EndLine(files.page, ComposeLinkLine(space, urlPrefix, entry.fileName, entry.sizeText));
  const ShortText* lines = files.extended.lines;
  std::size_t lineCount = files.extended.lineCount;
  if (!entry.hasExtended) {
    lines = &entry.description;
    lineCount = 1;
  }
  for (std::size_t i = 0; i < lineCount && status.ok(); ++i) {
    status = BeginLine(files.page, space);
    if (status.ok()) EndLine(files.page, ComposeDescriptionLine(space, lines[i]));
  }
  return Check(Place::kWriteAreaEntry, status, files.pagePath.view());
}

// Everything from the heading to the published page; the files are open.
Failure WritePage(AreaFiles& files, const ShortText& areaTitle, const ShortText& urlPrefix) {
  for (const auto compose : {ComposeAreaTitleLine, ComposeAreaHeadingLine}) {
    char* space = nullptr;
    const IoStatus status = BeginLine(files.page, space);
    if (status.ok()) EndLine(files.page, compose(space, areaTitle));
    if (Failure failure = Check(Place::kWriteAreaHeading, status, files.pagePath.view()); failure.failed()) {
      return failure;
    }
  }

  // An empty index is an area with no files yet, so the end is tested first.
  AreaTotals totals;
  FileEntry entry;
  while (!AtEnd(files.index)) {
    if (Failure failure = ReadFileEntry(files.index, files.data, entry); failure.failed()) return failure;
    if (entry.hasExtended) {
      if (Failure failure = ReadExtendedDescription(files.basePath, entry.dataOffset, files.extended);
          failure.failed()) {
        return failure;
      }
    }
    if (Failure failure = WriteEntry(files, urlPrefix, entry); failure.failed()) return failure;
    totals.fileCount += 1;
    totals.totalBytes += TextToLong(entry.sizeText);
  }

  const ShortText totalsLine = TotalsLine(totals);
  for (const std::string_view line : {kSeparatorLine, totalsLine.view(), kSeparatorLine, kBodyEndLine}) {
    if (Failure failure = WriteLine(files, Place::kWriteAreaClosing, ShortText(line)); failure.failed()) {
      return failure;
    }
  }

  if (Failure failure = CloseDataFile(files.data); failure.failed()) return failure;
  if (Failure failure = CloseIndexFile(files.index); failure.failed()) return failure;
  if (Failure failure = Check(Place::kCloseAreaPage, CloseText(files.page), files.pagePath.view());
      failure.failed()) {
    return failure;
  }
  return Check(Place::kPublishAreaPage, PublishText(files.page, files.pagePath.view()), files.pagePath.view());
}

}  // namespace

Failure BuildAreaPage(ShortText basePath, ShortText areaTitle, ShortText urlPrefix, ShortText pagePath) {
  AreaFiles files;
  files.basePath = basePath;
  files.pagePath = pagePath;
  if (!OpenIndexFile(Compose(basePath.view(), ".ixb"), files.index).ok()) {
    WriteTextLine(kConsole, MissingAreaLine(basePath));
    return {};
  }
  Failure failure = MeasureIndexFile(files.index);
  if (!failure.failed()) failure = OpenDataFile(Compose(basePath.view(), ".dat"), files.data);
  if (!failure.failed()) {
    failure = Check(Place::kCreateAreaPage, CreateTextForWriting(pagePath.view(), files.page), pagePath.view());
  }
  if (!failure.failed()) failure = WritePage(files, areaTitle, urlPrefix);
  if (failure.failed()) {
    // The run ends here: drop the unfinished page and let go of the inputs.
    DiscardText(files.page);
    platform::CloseQuietly(files.index.file);
    platform::CloseQuietly(files.data.file);
    return failure;
  }
  WriteTextLine(kConsole, ShortText(kAreaDoneText));
  return {};
}

}  // namespace fbpage
