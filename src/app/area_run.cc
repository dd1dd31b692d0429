#include "app/area_run.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "app/console_output.h"
#include "app/entry_handoff.h"
#include "app/page_file.h"
#include "filebase/legacy/extended_description.h"
#include "filebase/legacy/file_entry.h"
#include "filebase/page_entry.h"
#include "filebase/smb/smb_area.h"
#include "filebase/smb/smb_page_entry.h"
#include "pages/page_lines.h"
#include "platform/regular_file.h"
#include "text/numbers.h"

namespace fbpage {
namespace {

using platform::Check;

constexpr PagePlaces kAreaPagePlaces = {Place::kCreateAreaPage, Place::kCloseAreaPage, Place::kPublishAreaPage};

// The files of a legacy area, open from the index file's open to the page's
// publishing. The .exb is opened, and its name resolved, at the first
// described file.
struct LegacyInputs {
  IndexFile index;
  DataFile data;
  std::string basePath;
  platform::DirectoryNames* names = nullptr;
  ExtendedFile exb;
  FileEntry entry;
  ExtendedDescription extended;  // reused for every described file
};

// The files of a current-format area, open and locked from OpenArea to the
// page's publishing.
struct CurrentInputs {
  smb::Area area;
  std::string basePath;
  std::chrono::milliseconds lockRetry = platform::kLockRetryPeriod;
  smb::Entry entry;
  smb::PackedLines lines;  // reused for every described file
  PageEntry page;
};

// A block holds the largest entry of either format.
static_assert(EntryBlock::kSize >= PackedEntrySize(std::max(sizeof(ExtendedDescription::packed), smb::kPackedLinesMax)));

// Each kind of inputs gives: OpenInputs (after which the page is created),
// NextEntry (`done` after the last, else `entry` and its size in bytes for
// the totals), CloseInputs and CloseInputsQuietly.

Failure OpenInputs(LegacyInputs& inputs) {
  FBPAGE_RETURN_IF_FAILED(MeasureIndexFile(inputs.index));
  return OpenDataFile(platform::ResolveName(ComposePath(inputs.basePath, ".dat"), *inputs.names), inputs.data);
}

Failure NextEntry(LegacyInputs& inputs, const PageEntry*& entry, std::int64_t& bytes, bool& done) {
  // An empty index is an area with no files yet, so the end is tested first.
  done = AtEnd(inputs.index);
  if (done) return {};
  FBPAGE_RETURN_IF_FAILED(ReadFileEntry(inputs.index, inputs.data, inputs.entry));
  if (inputs.entry.hasExtended) {
    if (inputs.exb.name.asked.empty()) {
      inputs.exb.name = platform::ResolveName(ComposePath(inputs.basePath, ".exb"), *inputs.names);
    }
    FBPAGE_RETURN_IF_FAILED(ReadExtendedDescription(inputs.exb, inputs.entry.dataOffset, inputs.extended));
    inputs.entry.page.extended = LinesOf(inputs.extended);
  }
  entry = &inputs.entry.page;
  bytes = TextToLong(inputs.entry.page.sizeText);
  return {};
}

Failure CloseInputs(LegacyInputs& inputs) {
  FBPAGE_RETURN_IF_FAILED(CloseExtendedFile(inputs.exb));
  FBPAGE_RETURN_IF_FAILED(CloseDataFile(inputs.data));
  return CloseIndexFile(inputs.index);
}

void CloseInputsQuietly(LegacyInputs& inputs) {
  platform::CloseQuietly(inputs.index.file);
  platform::CloseQuietly(inputs.data.file);
  platform::CloseQuietly(inputs.exb.file);
}

Failure OpenInputs(CurrentInputs& inputs) { return smb::OpenArea(inputs.basePath, inputs.area, inputs.lockRetry); }

Failure NextEntry(CurrentInputs& inputs, const PageEntry*& entry, std::int64_t& bytes, bool& done) {
  FBPAGE_RETURN_IF_FAILED(smb::ReadEntry(inputs.area, inputs.entry, done));
  if (done) return {};
  smb::ToPageEntry(inputs.entry, inputs.lines, inputs.page);
  entry = &inputs.page;
  // 48 bits at most.
  bytes = static_cast<std::int64_t>(inputs.entry.size);
  return {};
}

Failure CloseInputs(CurrentInputs& inputs) { return smb::CloseArea(inputs.area); }
void CloseInputsQuietly(CurrentInputs& inputs) { smb::CloseAreaQuietly(inputs.area); }

// The lines of one file, the link and description lines composed straight
// into the page's buffer. Only the first write that fails is reported, so
// the lines pass on a plain status and it is checked once.
Failure WriteEntry(PageFile& page, const ShortText& urlPrefix, const PackedEntry& entry) {
  IoStatus status = WriteTextLine(page.writer, ShortText(kSeparatorLine));
  if (status.ok()) {
    status = PutComposedLine(page, [&](char* space) {
      return ComposeLinkLine(space, urlPrefix, entry.fileName, entry.sizeText);
    });
  }
  if (entry.extended.empty()) {
    if (status.ok()) {
      status = PutComposedLine(
          page, [&](char* space) { return ComposeDescriptionLine(space, entry.description); });
    }
  } else {
    ExtendedLines lines = entry.extended;
    std::string_view line;
    while (status.ok() && TakeLine(lines, line)) {
      status = PutComposedLine(page, [&](char* space) { return ComposeDescriptionLine(space, line); });
    }
  }
  return Check(Place::kWriteAreaEntry, status, page.path);
}

// Fills blocks with the area's entries in turn. An entry read when its block
// is full waits for the next block; the inputs keep its bytes until the
// next read.
template <typename Inputs>
struct EntryReader {
  Inputs& inputs;
  Failure& failure;
  const PageEntry* waiting = nullptr;
  std::int64_t waitingBytes = 0;

  bool Fill(EntryBlock& block) {
    for (;;) {
      if (waiting == nullptr) {
        bool done = false;
        failure = NextEntry(inputs, waiting, waitingBytes, done);
        if (failure.failed() || done) {
          waiting = nullptr;
          block.last = true;
          return false;
        }
      }
      if (!PackEntry(block, *waiting, waitingBytes)) return true;
      waiting = nullptr;
    }
  }
};

// Every entry of the area, read on one side and written on the other.
template <typename Inputs>
Failure WriteEntries(Inputs& inputs, PageFile& page, const ShortText& urlPrefix, AreaTotals& totals) {
  const auto handoff = std::make_unique<EntryHandoff>();
  EntryReader<Inputs> reader{inputs, handoff->readFailure};
  return HandEntries(
      *handoff, [&reader](EntryBlock& block) { return reader.Fill(block); },
      [&](const EntryBlock& block) -> Failure {
        for (std::size_t at = 0; at < block.used;) {
          const PackedEntry entry = UnpackEntry(block, at);
          FBPAGE_RETURN_IF_FAILED(WriteEntry(page, urlPrefix, entry));
          totals.fileCount += 1;
          totals.totalBytes += entry.bytes;
        }
        return {};
      });
}

// Everything from the heading to the published page; the inputs are open.
template <typename Inputs>
Failure WritePage(Inputs& inputs, PageFile& page, const ShortText& areaTitle, const ShortText& urlPrefix) {
  FBPAGE_RETURN_IF_FAILED(Check(Place::kWriteAreaHeading, PutComposedLine(page, [&](char* space) {
                                  return ComposeAreaTitleLine(space, areaTitle);
                                }), page.path));
  FBPAGE_RETURN_IF_FAILED(Check(Place::kWriteAreaHeading, PutComposedLine(page, [&](char* space) {
                                  return ComposeAreaHeadingLine(space, areaTitle);
                                }), page.path));

  AreaTotals totals;
  FBPAGE_RETURN_IF_FAILED(WriteEntries(inputs, page, urlPrefix, totals));

  const ShortText totalsLine = TotalsLine(totals);
  for (const std::string_view line : {kSeparatorLine, totalsLine.view(), kSeparatorLine, kBodyEndLine}) {
    FBPAGE_RETURN_IF_FAILED(WritePageLine(page, Place::kWriteAreaClosing, ShortText(line)));
  }

  FBPAGE_RETURN_IF_FAILED(CloseInputs(inputs));
  return FinishPage(page);
}

template <typename Inputs>
Failure OpenAndWritePage(Inputs& inputs, PageFile& page, const ShortText& areaTitle, const ShortText& urlPrefix,
                         std::string pagePath) {
  FBPAGE_RETURN_IF_FAILED(OpenInputs(inputs));
  FBPAGE_RETURN_IF_FAILED(CreatePage(page, std::move(pagePath), kAreaPagePlaces));
  return WritePage(inputs, page, areaTitle, urlPrefix);
}

// The area's inputs from their open to the published page.
template <typename Inputs>
Failure BuildPage(Inputs& inputs, const ShortText& areaTitle, const ShortText& urlPrefix, std::string pagePath) {
  PageFile page;
  if (Failure failure = OpenAndWritePage(inputs, page, areaTitle, urlPrefix, std::move(pagePath)); failure.failed()) {
    // The run ends here: drop the unfinished page and let go of the inputs.
    DropPage(page);
    CloseInputsQuietly(inputs);
    return failure;
  }
  return ShowLine(ShortText(kAreaDoneText));
}

}  // namespace

Failure BuildAreaPage(const std::string& basePath, ShortText areaTitle, ShortText urlPrefix, std::string pagePath,
                      platform::DirectoryNames& names, std::chrono::milliseconds lockRetry) {
  // A current base wins over legacy files left beside it at the upgrade.
  if (platform::IsRegularFileWithContent(platform::ResolveName(ComposePath(basePath, ".shd"), names))) {
    CurrentInputs inputs;
    inputs.basePath = basePath;
    inputs.lockRetry = lockRetry;
    return BuildPage(inputs, areaTitle, urlPrefix, std::move(pagePath));
  }
  LegacyInputs inputs;
  inputs.basePath = basePath;
  inputs.names = &names;
  // Only an index file that is not there, or no regular file, makes a
  // missing area; one that is there but does not open ends the run.
  const IoStatus opened = OpenIndexFile(platform::ResolveName(ComposePath(basePath, ".ixb"), names), inputs.index);
  if (!opened.ok()) {
    if (platform::FoundNoRegularFile(opened)) return ShowLine(MissingAreaLine(ShortText(basePath)));
    return Check(Place::kOpenIndexFile, opened, inputs.index.name);
  }
  return BuildPage(inputs, areaTitle, urlPrefix, std::move(pagePath));
}

}  // namespace fbpage
