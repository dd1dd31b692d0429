#include "app/area_run.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "app/area_reread.h"
#include "app/console_output.h"
#include "app/page_file.h"
#include "app/whats_new.h"
#include "filebase/legacy/legacy_reader.h"
#include "filebase/page_entry.h"
#include "filebase/smb/current_reader.h"
#include "pages/entry_lines.h"
#include "pages/modern_page.h"
#include "pages/page_lines.h"
#include "platform/pause.h"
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

// Everything from the heading to the closing lines, the reader's files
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
  return WriteClosing(page, look, totals, totalsAt);
}

// Whether a legacy read's files changed beyond what their identities
// show: an index read empty in the middle of its rewrite. `before` holds
// the read before's files, and takes this one's.
bool TornInRead(const LegacyReader& reader, bool first, LegacyIdentities& before) {
  const LegacyIdentities now{reader.index.file.identity, reader.data.file.identity};
  const bool torn = TornIndex(now, first ? nullptr : &before);
  before = now;
  return torn;
}
bool TornInRead(const CurrentReader&, bool, LegacyIdentities&) { return false; }

// One read of the area from its reader, opened by `open`, into a page
// begun, and what follows it: the page published, the failure reported, or
// the page dropped for a read again. A read that ends in damage is looked
// at again too, since a change explains it.
template <typename Reader, typename OpenReader>
AfterRead ReadOnce(Reader& reader, OpenReader open, const ShortText& areaTitle, const AreaLook& look,
                   const std::string& pagePath, std::size_t readsAgain, LegacyIdentities& before,
                   AreaOutcome& outcome, Failure& failure) {
  PageFile page;
  failure = open(reader);
  if (!failure.failed()) failure = CreatePage(page, pagePath, kAreaPagePlaces);
  if (!failure.failed()) failure = WritePage(reader, page, areaTitle, look, outcome);
  bool changed = false;
  if (!failure.failed() || IsDamage(failure)) {
    if (Failure looked = LookAgain(reader, changed); looked.failed()) failure = looked;
  }
  if (!failure.failed() && TornInRead(reader, readsAgain == 0, before)) changed = true;
  const AfterRead step = NextStep(failure, changed, readsAgain);
  if (step == AfterRead::kPublish) {
    failure = Close(reader);
    if (!failure.failed()) failure = FinishPage(page);
    if (!failure.failed()) {
      outcome.written = true;
      return step;
    }
  }
  // The page begun is dropped, so the one before stays, and the files let go.
  DropPage(page);
  CloseQuietly(reader);
  return step == AfterRead::kPublish ? AfterRead::kReport : step;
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
  LegacyIdentities before;
  for (std::size_t again = 0;; ++again) {
    outcome = {};
    Failure failure;
    AfterRead step = AfterRead::kReport;
    // A current base wins over legacy files left beside it at the upgrade.
    if (platform::IsRegularFileWithContent(platform::ResolveName(ComposePath(basePath, ".shd"), names))) {
      const auto reader = std::make_unique_for_overwrite<CurrentReader>();
      const auto open = [&](CurrentReader& current) {
        return Open(current, basePath, lockRetry, ReaderOrder(look.order));
      };
      step = ReadOnce(*reader, open, areaTitle, look, pagePath, again, before, outcome, failure);
    } else {
      const auto reader = std::make_unique_for_overwrite<LegacyReader>();
      // Only an index file that is not there, or no regular file, makes a
      // missing area; one that is there but does not open ends the run.
      if (const IoStatus opened = OpenIndex(*reader, basePath, names); !opened.ok()) {
        if (!platform::FoundNoRegularFile(opened)) return Check(Place::kOpenIndexFile, opened, reader->index.name);
        // Gone since a read before: what that read gave is taken back.
        if (again > 0 && look.whatsNew != nullptr) FBPAGE_RETURN_IF_FAILED(RestartArea(*look.whatsNew));
        return ShowLine(MissingAreaLine(ShortText(basePath)));
      }
      const auto open = [&look](LegacyReader& legacy) { return Open(legacy, ReaderOrder(look.order)); };
      step = ReadOnce(*reader, open, areaTitle, look, pagePath, again, before, outcome, failure);
    }
    if (step == AfterRead::kPublish) return ShowLine(ShortText(kAreaDoneText));
    if (step == AfterRead::kReport) return failure;
    platform::Pause(kRereadWaits[again]);
  }
}

}  // namespace fbpage
