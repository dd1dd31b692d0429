#include "app/area_run.h"

#include "app/console_output.h"
#include "app/page_file.h"
#include "filebase/legacy/extended_description.h"
#include "filebase/legacy/file_entry.h"
#include "filebase/page_entry.h"
#include "pages/page_lines.h"
#include "text/numbers.h"

namespace fbpage {
namespace {

using platform::Check;

constexpr PagePlaces kAreaPagePlaces = {Place::kCreateAreaPage, Place::kCloseAreaPage, Place::kPublishAreaPage};

// The files of one area, open from the index file's open to the page's
// publishing. The .exb is opened, and its name resolved, at the first
// described file.
struct AreaFiles {
  IndexFile index;
  DataFile data;
  PageFile page;
  ShortText basePath;
  ExtendedFile exb;
  ExtendedDescription extended;  // reused for every described file
};

// The next entry, its extended description read when it has one.
Failure ReadEntry(AreaFiles& files, FileEntry& entry) {
  FBPAGE_RETURN_IF_FAILED(ReadFileEntry(files.index, files.data, entry));
  if (!entry.hasExtended) return {};
  if (files.exb.name.asked.empty()) {
    files.exb.name = platform::ResolveName(Compose(files.basePath.view(), ".exb").view());
  }
  FBPAGE_RETURN_IF_FAILED(ReadExtendedDescription(files.exb, entry.dataOffset, files.extended));
  entry.page.extended = LinesOf(files.extended);
  return {};
}

// The lines of one file, the link and description lines composed straight
// into the page's buffer. Only the first write that fails is reported, so
// the lines pass on a plain status and it is checked once.
Failure WriteEntry(PageFile& page, const ShortText& urlPrefix, const PageEntry& entry) {
  IoStatus status = WriteTextLine(page.writer, ShortText(kSeparatorLine));
  if (status.ok()) {
    status = PutComposedLine(page, [&](char* space) {
      return ComposeLinkLine(space, urlPrefix, entry.fileName, entry.sizeText);
    });
  }
  if (entry.extended.empty()) {
    if (status.ok()) {
      status = PutComposedLine(
          page, [&](char* space) { return ComposeDescriptionLine(space, entry.description.view()); });
    }
  } else {
    ExtendedLines lines = entry.extended;
    std::string_view line;
    while (status.ok() && TakeLine(lines, line)) {
      status = PutComposedLine(page, [&](char* space) { return ComposeDescriptionLine(space, line); });
    }
  }
  return Check(Place::kWriteAreaEntry, status, page.path.view());
}

// Everything from the heading to the published page; the files are open.
Failure WritePage(AreaFiles& files, const ShortText& areaTitle, const ShortText& urlPrefix) {
  FBPAGE_RETURN_IF_FAILED(Check(Place::kWriteAreaHeading, PutComposedLine(files.page, [&](char* space) {
                                  return ComposeAreaTitleLine(space, areaTitle);
                                }), files.page.path.view()));
  FBPAGE_RETURN_IF_FAILED(Check(Place::kWriteAreaHeading, PutComposedLine(files.page, [&](char* space) {
                                  return ComposeAreaHeadingLine(space, areaTitle);
                                }), files.page.path.view()));

  // An empty index is an area with no files yet, so the end is tested first.
  AreaTotals totals;
  FileEntry entry;
  while (!AtEnd(files.index)) {
    FBPAGE_RETURN_IF_FAILED(ReadEntry(files, entry));
    FBPAGE_RETURN_IF_FAILED(WriteEntry(files.page, urlPrefix, entry.page));
    totals.fileCount += 1;
    totals.totalBytes += TextToLong(entry.page.sizeText);
  }

  const ShortText totalsLine = TotalsLine(totals);
  for (const std::string_view line : {kSeparatorLine, totalsLine.view(), kSeparatorLine, kBodyEndLine}) {
    FBPAGE_RETURN_IF_FAILED(WritePageLine(files.page, Place::kWriteAreaClosing, ShortText(line)));
  }

  FBPAGE_RETURN_IF_FAILED(CloseExtendedFile(files.exb));
  FBPAGE_RETURN_IF_FAILED(CloseDataFile(files.data));
  FBPAGE_RETURN_IF_FAILED(CloseIndexFile(files.index));
  return FinishPage(files.page);
}

// The area's files from the index file's open to the published page.
Failure OpenAndWritePage(AreaFiles& files, const ShortText& areaTitle, const ShortText& urlPrefix,
                         const ShortText& pagePath) {
  FBPAGE_RETURN_IF_FAILED(MeasureIndexFile(files.index));
  FBPAGE_RETURN_IF_FAILED(OpenDataFile(Compose(files.basePath.view(), ".dat"), files.data));
  FBPAGE_RETURN_IF_FAILED(CreatePage(files.page, pagePath, kAreaPagePlaces));
  return WritePage(files, areaTitle, urlPrefix);
}

}  // namespace

Failure BuildAreaPage(ShortText basePath, ShortText areaTitle, ShortText urlPrefix, ShortText pagePath) {
  AreaFiles files;
  files.basePath = basePath;
  if (!OpenIndexFile(Compose(basePath.view(), ".ixb"), files.index).ok()) return ShowLine(MissingAreaLine(basePath));
  if (Failure failure = OpenAndWritePage(files, areaTitle, urlPrefix, pagePath); failure.failed()) {
    // The run ends here: drop the unfinished page and let go of the inputs.
    DropPage(files.page);
    platform::CloseQuietly(files.index.file);
    platform::CloseQuietly(files.data.file);
    platform::CloseQuietly(files.exb.file);
    return failure;
  }
  return ShowLine(ShortText(kAreaDoneText));
}

}  // namespace fbpage
