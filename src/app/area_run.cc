#include "app/area_run.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "app/console_output.h"
#include "app/page_file.h"
#include "app/whats_new.h"
#include "filebase/legacy/legacy_reader.h"
#include "filebase/page_entry.h"
#include "filebase/smb/current_reader.h"
#include "pages/entry_lines.h"
#include "pages/modern_page.h"
#include "pages/page_lines.h"
#include "platform/regular_file.h"

namespace fbpage {
namespace {

using platform::Check;

constexpr PagePlaces kAreaPagePlaces = {Place::kCreateAreaPage, Place::kCloseAreaPage, Place::kPublishAreaPage};

// The lines of one file, composed straight into the page's buffer. Only the
// first write that fails is reported, so the lines pass on a plain status
// and it is checked once.
Failure WriteEntry(PageFile& page, const EntryLook& look, const PageEntry& entry) {
  IoStatus status;
  PutEntryLines([&](auto compose) { return (status = PutComposedLine(page, compose)).ok(); }, look, entry);
  return Check(Place::kWriteAreaEntry, status, page.path);
}

// The heading lines: the classic two, or the modern page's start, whose
// totals near the top are a placeholder at `totalsAt` until the end.
Failure WriteHeading(PageFile& page, const AreaLook& look, const ShortText& areaTitle, std::uint64_t& totalsAt) {
  if (look.entry.layout == Layout::kModern) {
    const AreaPageStart start = ModernAreaStart(look.page, areaTitle.view(), look.indexPage);
    totalsAt = WrittenSoFar(page.writer) + start.totalsAt;
    DeferText(page.writer, totalsAt, kTotalsSlotSize);
    return Check(Place::kWriteAreaHeading, WriteLineBytes(page.writer, start.lines.data(), start.lines.size()),
                 page.path);
  }
  FBPAGE_RETURN_IF_FAILED(Check(Place::kWriteAreaHeading, PutComposedLine(page, [&](char* space) {
                                  return ComposeAreaTitleLine(space, areaTitle);
                                }), page.path));
  return Check(Place::kWriteAreaHeading, PutComposedLine(page, [&](char* space) {
                 return ComposeAreaHeadingLine(space, areaTitle);
               }), page.path);
}

// The closing lines with the totals; in the modern layout the totals near
// the top too.
Failure WriteClosing(PageFile& page, const AreaLook& look, const AreaTotals& totals, std::uint64_t totalsAt) {
  if (look.entry.layout == Layout::kModern) {
    const std::string end = ModernAreaEnd(totals, look.indexPage);
    FBPAGE_RETURN_IF_FAILED(
        Check(Place::kWriteAreaClosing, WriteLineBytes(page.writer, end.data(), end.size()), page.path));
    const std::string slot = ModernTotalsSlot(totals);
    return Check(Place::kWriteAreaClosing, PatchText(page.writer, totalsAt, slot.data(), slot.size()), page.path);
  }
  const ShortText totalsLine = TotalsLine(totals);
  for (const std::string_view line : {kSeparatorLine, totalsLine.view(), kSeparatorLine, kBodyEndLine}) {
    FBPAGE_RETURN_IF_FAILED(WritePageLine(page, Place::kWriteAreaClosing, ShortText(line)));
  }
  return {};
}

// Everything from the heading to the published page, the reader's files
// open: one entry at a time, from the reader to the page.
template <typename Reader>
Failure WritePage(Reader& reader, PageFile& page, const ShortText& areaTitle, const AreaLook& look,
                  AreaOutcome& outcome) {
  AreaTotals& totals = outcome.totals;
  std::uint64_t totalsAt = 0;
  // An area read again starts afresh in the newest uploads and the listing.
  if (look.whatsNew != nullptr) FBPAGE_RETURN_IF_FAILED(RestartArea(*look.whatsNew));
  outcome.newestUpload = 0;
  FBPAGE_RETURN_IF_FAILED(WriteHeading(page, look, areaTitle, totalsAt));
  PageEntry entry;
  for (;;) {
    bool done = false;
    FBPAGE_RETURN_IF_FAILED(Next(reader, entry, done));
    if (done) break;
    FBPAGE_RETURN_IF_FAILED(WriteEntry(page, look.entry, entry));
    if (look.whatsNew != nullptr) FBPAGE_RETURN_IF_FAILED(TakeEntry(*look.whatsNew, entry));
    totals.fileCount += 1;
    totals.totalBytes += entry.bytes;
    outcome.newestUpload = std::max(outcome.newestUpload, entry.uploadTime);
  }
  FBPAGE_RETURN_IF_FAILED(WriteClosing(page, look, totals, totalsAt));
  FBPAGE_RETURN_IF_FAILED(Close(reader));
  return FinishPage(page);
}

// The area's page from its reader, opened by `open`; on a failure the
// unfinished page is dropped and the reader let go of.
template <typename Reader, typename OpenReader>
Failure BuildPage(Reader& reader, OpenReader open, const ShortText& areaTitle, const AreaLook& look,
                  std::string pagePath, AreaOutcome& outcome) {
  PageFile page;
  Failure failure = open(reader);
  if (!failure.failed()) failure = CreatePage(page, std::move(pagePath), kAreaPagePlaces);
  if (!failure.failed()) failure = WritePage(reader, page, areaTitle, look, outcome);
  if (failure.failed()) {
    // The run ends here: drop the unfinished page and let go of the inputs.
    DropPage(page);
    CloseQuietly(reader);
    return failure;
  }
  outcome.written = true;
  return ShowLine(ShortText(kAreaDoneText));
}

// The reader's order for the settings' order.
FileOrder ReaderOrder(Order order) {
  switch (order) {
    case Order::kName:
      return FileOrder::kName;
    case Order::kNewest:
      return FileOrder::kNewest;
    case Order::kIndex:
      return FileOrder::kIndex;
    case Order::kDefault:
      break;
  }
  return FileOrder::kBase;
}

}  // namespace

Failure BuildAreaPage(const std::string& basePath, ShortText areaTitle, const AreaLook& look, std::string pagePath,
                      platform::DirectoryNames& names, AreaOutcome& outcome, std::chrono::milliseconds lockRetry) {
  outcome = {};
  // A current base wins over legacy files left beside it at the upgrade.
  if (platform::IsRegularFileWithContent(platform::ResolveName(ComposePath(basePath, ".shd"), names))) {
    const auto reader = std::make_unique_for_overwrite<CurrentReader>();
    const auto open = [&](CurrentReader& current) {
      return Open(current, basePath, lockRetry, ReaderOrder(look.order));
    };
    return BuildPage(*reader, open, areaTitle, look, std::move(pagePath), outcome);
  }
  const auto reader = std::make_unique_for_overwrite<LegacyReader>();
  // Only an index file that is not there, or no regular file, makes a
  // missing area; one that is there but does not open ends the run.
  if (const IoStatus opened = OpenIndex(*reader, basePath, names); !opened.ok()) {
    if (platform::FoundNoRegularFile(opened)) return ShowLine(MissingAreaLine(ShortText(basePath)));
    return Check(Place::kOpenIndexFile, opened, reader->index.name);
  }
  const auto open = [&look](LegacyReader& legacy) { return Open(legacy, ReaderOrder(look.order)); };
  return BuildPage(*reader, open, areaTitle, look, std::move(pagePath), outcome);
}

}  // namespace fbpage
