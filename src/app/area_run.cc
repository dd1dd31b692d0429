#include "app/area_run.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>
#include <utility>

#include "app/area_reread.h"
#include "app/console_output.h"
#include "app/entry_handoff.h"
#include "app/page_file.h"
#include "app/page_workers.h"
#include "filebase/display_codes.h"
#include "filebase/legacy/extended_description.h"
#include "filebase/legacy/file_entry.h"
#include "filebase/page_entry.h"
#include "filebase/smb/smb_area.h"
#include "filebase/smb/smb_page_entry.h"
#include "pages/page_lines.h"
#include "platform/mapped_memory.h"
#include "platform/pause.h"
#include "platform/regular_file.h"
#include "platform/worker_thread.h"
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
  FileRecords records;
  ExtendedDescription extended;  // reused for every described file
  std::uint32_t aheadOffsets[ExtendedAhead::kBlocks];  // the described files at hand, for ReadExtendedAhead
  // Where workers share the reading of descriptions, the first that needs
  // the .exb opens it for all, and each after it learns how that went.
  std::mutex exbOpening;
  bool exbTried = false;
  Failure exbOpened;
};

// A worker's own reading of an area's descriptions: the area's .exb once
// open, through a window of its own.
struct ExtendedReader {
  FileEntry entry;
  ExtendedFile exb;
  ExtendedDescription extended;
};

// A current-format file's page form, reused for every file: the inputs'
// own, or a worker's.
struct PageForm {
  ShortText sizeText;
  ShortText description;
  smb::PackedLines lines;
};

// The files of a current-format area, open and locked from OpenArea to the
// page's publishing.
struct CurrentInputs {
  smb::Area area;
  std::string basePath;
  std::chrono::milliseconds lockRetry = platform::kLockRetryPeriod;
  smb::Entry entry;
  PageForm form;
};

// The note of a described legacy file: this mark and its data offset.
constexpr std::uint64_t kDescribedNote = std::uint64_t{1} << 32;

// A block holds the largest entry of either format.
static_assert(EntryBlock::kSize >= PackedEntrySize(std::max(sizeof(ExtendedDescription::packed), smb::kPackedLinesMax)));

// Each kind of inputs gives: OpenInputs (after which the page is created),
// WriteEntries, CloseInputs and CloseInputsQuietly.

Failure OpenInputs(LegacyInputs& inputs) {
  FBPAGE_RETURN_IF_FAILED(MeasureIndexFile(inputs.index));
  return OpenDataFile(platform::ResolveName(ComposePath(inputs.basePath, ".dat"), *inputs.names), inputs.data);
}

// The reading of a legacy area is shared by two sides: one reads the index
// and data records, the other each described file's .exb block.

// The entry of a file's two records, decoded into `file`; its note is its
// data offset and a mark when it is described, else 0.
PackedEntry DecodeToPack(const char* indexRecord, const char* dataRecord, FileEntry& file) {
  DecodeFileEntry(indexRecord, dataRecord, file);
  return EntryToPack(file.page, TextToLong(file.page.sizeText), file.hasExtended ? kDescribedNote | file.dataOffset : 0);
}

// The next file's records as read, to be decoded on a worker: its index
// record in place of its name, its data record in place of its description.
bool NextRecords(LegacyInputs& inputs, PackedEntry& entry, Failure& failure) {
  // An empty index is an area with no files yet, so the end is tested first.
  if (AtEnd(inputs.index)) return false;
  if (!ReadFileRecords(inputs.index, inputs.data, inputs.records, failure)) return false;
  entry = {};
  entry.fileName = std::string_view(inputs.records.index, sizeof inputs.records.index);
  entry.description = std::string_view(inputs.records.data, sizeof inputs.records.data);
  return true;
}

// The next file from its index and data records, decoded.
bool NextRecord(LegacyInputs& inputs, PackedEntry& entry, Failure& failure) {
  if (!NextRecords(inputs, entry, failure)) return false;
  entry = DecodeToPack(inputs.records.index, inputs.records.data, inputs.entry);
  return true;
}

// The .exb's name, resolved at the first described file.
platform::FileName ExtendedName(LegacyInputs& inputs) {
  return platform::ResolveName(ComposePath(inputs.basePath, ".exb"), *inputs.names);
}

std::uint32_t DataOffsetOf(const PackedEntry& entry) { return static_cast<std::uint32_t>(entry.note & ~kDescribedNote); }

// Adds the extended description a described file's note asks for. The
// blocks of the described files at hand after it are read ahead where they
// lie out of order, at the first of them and after the last.
Failure AddExtended(LegacyInputs& inputs, PackedEntry& entry, const EntryStream& upstream) {
  if (entry.note == 0) return {};
  if (inputs.exb.name.asked.empty()) inputs.exb.name = ExtendedName(inputs);
  const std::uint32_t dataOffset = DataOffsetOf(entry);
  if (AheadDue(inputs.exb)) {
    FBPAGE_RETURN_IF_FAILED(OpenExtendedFile(inputs.exb));
    std::size_t count = 0;
    inputs.aheadOffsets[count++] = dataOffset;
    upstream.LookAhead([&inputs, &count](const PackedEntry& next) {
      if (next.note != 0) inputs.aheadOffsets[count++] = DataOffsetOf(next);
      return count < ExtendedAhead::kBlocks;
    });
    ReadExtendedAhead(inputs.exb, inputs.aheadOffsets, count);
  }
  FBPAGE_RETURN_IF_FAILED(ReadExtendedDescription(inputs.exb, dataOffset, inputs.extended));
  entry.extended = LinesOf(inputs.extended);
  entry.note = 0;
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

// The reading of a current-format area is shared by two sides as well: one
// reads each file's records, header and text, the other gives them their
// page's form.

// The next file as read: its description with any display codes, its size
// only as the number, and in place of extended lines its text as read.
bool NextFile(CurrentInputs& inputs, PackedEntry& entry, Failure& failure) {
  bool done = false;
  if (Failure read = smb::ReadEntry(inputs.area, inputs.entry, done); read.failed()) {
    failure = std::move(read);
    return false;
  }
  if (done) return false;
  const smb::Entry& file = inputs.entry;
  // 48 bits at most.
  entry = {file.fileName, {}, file.description,
           ExtendedLines{file.extendedText.substr(0, smb::kExtendedTextMax)}, static_cast<std::int64_t>(file.size)};
  return true;
}

// A file NextFile gave in its page's form: its size as decimal text, its
// description without display codes, the lines of its text.
void ToPageForm(PageForm& form, PackedEntry& entry) {
  form.sizeText = LongToText(entry.bytes);
  form.description = WithoutDisplayCodes(entry.description);
  entry.sizeText = form.sizeText.view();
  entry.description = form.description.view();
  entry.extended = smb::PackTextLines(entry.extended.packed, form.lines);
}

Failure CloseInputs(CurrentInputs& inputs) { return smb::CloseArea(inputs.area); }
void CloseInputsQuietly(CurrentInputs& inputs) { smb::CloseAreaQuietly(inputs.area); }

// The lines of one file, composed straight into the page's buffer. Only the
// first write that fails is reported, so the lines pass on a plain status
// and it is checked once.
Failure WriteEntry(PageFile& page, const EntryLook& look, const PackedEntry& entry) {
  IoStatus status;
  PutEntryLines([&](auto compose) { return (status = PutComposedLine(page, compose)).ok(); }, look, entry);
  return Check(Place::kWriteAreaEntry, status, page.path);
}

// Fills blocks with the entries `next(entry, failure)` gives until it gives
// false. An entry that does not fit its block waits for the next one; its
// bytes stay where they are until the next call.
template <typename Next>
std::function<bool(EntryBlock&)> BlockFiller(Next next, Failure& failure) {
  return [next, &failure, waiting = PackedEntry{}, isWaiting = false](EntryBlock& block) mutable {
    for (;;) {
      if (!isWaiting) {
        if (!next(waiting, failure)) {
          block.last = true;
          return false;
        }
        isWaiting = true;
      }
      if (!PackEntry(block, waiting)) return true;
      isWaiting = false;
    }
  };
}

Failure WriteStream(EntryStream& stream, PageFile& page, const EntryLook& look, AreaTotals& totals) {
  PackedEntry entry;
  Failure failure;
  while (stream.Next(entry, failure)) {
    FBPAGE_RETURN_IF_FAILED(WriteEntry(page, look, entry));
    totals.fileCount += 1;
    totals.totalBytes += entry.bytes;
  }
  return failure;
}

// Every entry of the area: `read` takes each file from the inputs on one
// thread, `finish` completes it on a second, and it is written here. The
// streams end, and their threads with them, before the inputs are closed.
// The handoffs' blocks are not cleared first: only the bytes packed are read,
// and a small area touches only the memory of its first block.
template <typename Inputs, typename Read, typename Finish>
Failure ReadInTwoAndWrite(Inputs& inputs, Read read, Finish finish, PageFile& page, const EntryLook& look,
                          AreaTotals& totals) {
  const auto files = std::make_unique_for_overwrite<EntryHandoff>();
  EntryStream fileStream(*files, BlockFiller([&inputs, read](PackedEntry& entry, Failure& failure) {
                           return read(inputs, entry, failure);
                         }, files->readFailure));
  const auto entries = std::make_unique_for_overwrite<EntryHandoff>();
  EntryStream stream(*entries, BlockFiller([&inputs, &fileStream, finish](PackedEntry& entry, Failure& failure) {
                       if (!fileStream.Next(entry, failure)) return false;
                       if (Failure finished = finish(inputs, entry, fileStream); finished.failed()) {
                         failure = std::move(finished);
                         return false;
                       }
                       return true;
                     }, entries->readFailure));
  return WriteStream(stream, page, look, totals);
}

// The entry of the records NextRecords gave, decoded on a worker, with its
// extended description read through the worker's own window. The blocks of
// a worker's files move forward through the .exb from one of its blocks of
// entries to the next, but with jumps over the other workers' files: a
// window starts afresh at each block of entries.
Failure FinishOnWorker(LegacyInputs& inputs, ExtendedReader& reader, PackedEntry& entry, bool first) {
  if (first) platform::EmptyWindow(reader.exb.window);
  entry = DecodeToPack(entry.fileName.data(), entry.description.data(), reader.entry);
  if (entry.note == 0) return {};
  if (reader.exb.file.fd < 0) {
    const std::lock_guard lock(inputs.exbOpening);
    if (!inputs.exbTried) {
      inputs.exbTried = true;
      inputs.exb.name = ExtendedName(inputs);
      inputs.exbOpened = OpenExtendedFile(inputs.exb);
    }
    if (inputs.exbOpened.failed()) return inputs.exbOpened;
    reader.exb.name = inputs.exb.name;
    reader.exb.file = inputs.exb.file;
  }
  FBPAGE_RETURN_IF_FAILED(ReadExtendedDescription(reader.exb, DataOffsetOf(entry), reader.extended));
  entry.extended = LinesOf(reader.extended);
  entry.note = 0;
  return {};
}

// The most workers an area's page is composed on: past them the reading of
// the records is the slower side. An area has a worker for each this many
// files; one of fewer is read and written by two threads.
constexpr std::size_t kMostWorkers = 8;
constexpr std::uint64_t kFilesPerWorker = 1024;

// The workers for an area of `files` files, at most `most`: the reader and
// the page's writer have a processor each, the workers the rest; 0: none.
std::size_t WorkersFor(std::uint64_t files, std::size_t most) {
  const std::size_t processors = platform::UsableProcessors();
  if (processors < 3 || files < kFilesPerWorker) return 0;
  return std::min({processors - 2, most, static_cast<std::size_t>(files / kFilesPerWorker)});
}

// The area's entries, read by `read(entry, failure)` into blocks, completed
// by `finish(worker, entry, first)` and composed on `workers` workers, and
// written here: false when the threads could not start (nothing is read).
template <typename Read, typename Finish>
bool WriteOnWorkers(std::size_t workers, std::size_t fillTo, Read read, Finish finish, PageFile& page,
                    const EntryLook& look, AreaTotals& totals, Failure& failure) {
  Failure readFailure;
  const auto fill = BlockFiller(read, readFailure);
  const auto write = [&page](const char* bytes, std::size_t count) {
    return Check(Place::kWriteAreaEntry, WriteLineBytes(page.writer, bytes, count), page.path);
  };
  return ComposeOnWorkers(workers, fillTo, fill, readFailure, finish, write, look, totals, failure);
}

// A legacy file's records (163 bytes packed) compose to some 300 bytes, and
// more with an extended description: blocks of 48 KiB of records compose to
// less than the two blocks of a worker's composed ring. A current-format
// file packs its text as read, about what it composes to.
constexpr std::size_t kRecordsFill = 48 * 1024;

Failure WriteEntries(LegacyInputs& inputs, PageFile& page, const EntryLook& look, AreaTotals& totals) {
  if (const std::size_t workers = WorkersFor(inputs.index.size / IndexLayout::kSize, kMostWorkers); workers != 0) {
    std::vector<platform::MappedPtr<ExtendedReader>> readers;
    for (std::size_t w = 0; w < workers; ++w) readers.push_back(platform::MakeMapped<ExtendedReader>());
    const auto read = [&inputs](PackedEntry& entry, Failure& failure) { return NextRecords(inputs, entry, failure); };
    const auto finish = [&](std::size_t w, PackedEntry& entry, bool first) {
      return FinishOnWorker(inputs, *readers[w], entry, first);
    };
    Failure failure;
    if (WriteOnWorkers(workers, kRecordsFill, read, finish, page, look, totals, failure)) return failure;
  }
  return ReadInTwoAndWrite(inputs, NextRecord, AddExtended, page, look, totals);
}

// A current-format area's files are read by one thread, which is the slower
// side with a few workers giving them their page form.
constexpr std::size_t kMostCurrentWorkers = 3;

Failure WriteEntries(CurrentInputs& inputs, PageFile& page, const EntryLook& look, AreaTotals& totals) {
  if (const std::size_t workers = WorkersFor(inputs.area.order.size(), kMostCurrentWorkers); workers != 0) {
    std::vector<platform::MappedPtr<PageForm>> forms;
    for (std::size_t w = 0; w < workers; ++w) forms.push_back(platform::MakeMapped<PageForm>());
    const auto read = [&inputs](PackedEntry& entry, Failure& failure) { return NextFile(inputs, entry, failure); };
    const auto finish = [&forms](std::size_t w, PackedEntry& entry, bool) {
      ToPageForm(*forms[w], entry);
      return Failure{};
    };
    Failure failure;
    if (WriteOnWorkers(workers, EntryBlock::kSize, read, finish, page, look, totals, failure)) return failure;
  }
  const auto toPageForm = [](CurrentInputs& current, PackedEntry& entry, const EntryStream&) {
    ToPageForm(current.form, entry);
    return Failure{};
  };
  return ReadInTwoAndWrite(inputs, NextFile, toPageForm, page, look, totals);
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

// Everything from the heading to the closing lines; the inputs are open.
template <typename Inputs>
Failure WritePage(Inputs& inputs, PageFile& page, const ShortText& areaTitle, const AreaLook& look,
                  AreaTotals& totals) {
  std::uint64_t totalsAt = 0;
  FBPAGE_RETURN_IF_FAILED(WriteHeading(page, look, areaTitle, totalsAt));
  FBPAGE_RETURN_IF_FAILED(WriteEntries(inputs, page, look.entry, totals));
  return WriteClosing(page, look, totals, totalsAt);
}

Failure NoteChanges(LegacyInputs& inputs, bool& changed) {
  if (inputs.index.file.fd >= 0) {
    FBPAGE_RETURN_IF_FAILED(NoteChange(inputs.index.file, inputs.index.stamp, inputs.index.name, changed));
  }
  if (inputs.data.file.fd >= 0) {
    FBPAGE_RETURN_IF_FAILED(NoteChange(inputs.data.file, inputs.data.stamp, inputs.data.name, changed));
  }
  return {};
}

Failure NoteChanges(CurrentInputs& inputs, bool& changed) {
  smb::Area& area = inputs.area;
  if (area.headers.fd >= 0) {
    FBPAGE_RETURN_IF_FAILED(NoteChange(area.headers, area.headersStamp, area.headersName, changed));
  }
  if (area.index.fd >= 0) FBPAGE_RETURN_IF_FAILED(NoteChange(area.index, area.indexStamp, area.indexName, changed));
  if (area.headers.fd >= 0) FBPAGE_RETURN_IF_FAILED(smb::NoteBaseChange(area, changed));
  return {};
}

// One read of the area into a page begun: `changed` tells whether its
// inputs changed while it was read.
template <typename Inputs>
Failure ReadOnce(Inputs& inputs, PageFile& page, const ShortText& areaTitle, const AreaLook& look,
                 const std::string& pagePath, AreaTotals& totals, bool& changed) {
  Failure failure = OpenInputs(inputs);
  if (!failure.failed()) failure = CreatePage(page, pagePath, kAreaPagePlaces);
  if (!failure.failed()) failure = WritePage(inputs, page, areaTitle, look, totals);
  if (failure.failed() && !IsDamage(failure)) return failure;
  if (Failure noted = NoteChanges(inputs, changed); noted.failed()) return noted;
  return failure;
}

// One read of an area, of either format, into a page begun.
struct AreaRead {
  std::unique_ptr<CurrentInputs> current;
  std::unique_ptr<LegacyInputs> legacy;
  PageFile page;
  AreaTotals totals;
  bool missing = false;  // its legacy index is not there: no page
  bool changed = false;  // its inputs changed while it was read
};

Failure ReadArea(const std::string& basePath, const ShortText& areaTitle, const AreaLook& look,
                 const std::string& pagePath, platform::DirectoryNames& names, std::chrono::milliseconds lockRetry,
                 AreaRead& read) {
  // A current base wins over legacy files left beside it at the upgrade.
  if (platform::IsRegularFileWithContent(platform::ResolveName(ComposePath(basePath, ".shd"), names))) {
    read.current = std::make_unique<CurrentInputs>();
    read.current->basePath = basePath;
    read.current->lockRetry = lockRetry;
    return ReadOnce(*read.current, read.page, areaTitle, look, pagePath, read.totals, read.changed);
  }
  read.legacy = std::make_unique<LegacyInputs>();
  LegacyInputs& inputs = *read.legacy;
  inputs.basePath = basePath;
  inputs.names = &names;
  // Only an index file that is not there, or no regular file, makes a
  // missing area; one that is there but does not open ends the run.
  const IoStatus opened = OpenIndexFile(platform::ResolveName(ComposePath(basePath, ".ixb"), names), inputs.index);
  if (!opened.ok()) {
    read.missing = platform::FoundNoRegularFile(opened);
    if (read.missing) return {};
    return Check(Place::kOpenIndexFile, opened, inputs.index.name);
  }
  return ReadOnce(inputs, read.page, areaTitle, look, pagePath, read.totals, read.changed);
}

Failure CloseInputs(AreaRead& read) {
  if (read.current) return CloseInputs(*read.current);
  if (read.legacy) return CloseInputs(*read.legacy);
  return {};
}

void CloseInputsQuietly(AreaRead& read) {
  if (read.current) CloseInputsQuietly(*read.current);
  if (read.legacy) CloseInputsQuietly(*read.legacy);
}

}  // namespace

Failure BuildAreaPage(const std::string& basePath, ShortText areaTitle, const AreaLook& look, std::string pagePath,
                      platform::DirectoryNames& names, AreaOutcome& outcome, std::chrono::milliseconds lockRetry) {
  outcome = {};
  LegacyStamps before;
  for (std::size_t again = 0;; ++again) {
    AreaRead read;
    Failure failure = ReadArea(basePath, areaTitle, look, pagePath, names, lockRetry, read);
    if (read.missing) return ShowLine(MissingAreaLine(ShortText(basePath)));
    if (read.legacy) {
      const LegacyStamps now{read.legacy->index.stamp, read.legacy->data.stamp};
      if (!failure.failed() && TornIndex(now, again == 0 ? nullptr : &before)) read.changed = true;
      before = now;
    }
    const AfterRead step = NextStep(failure, read.changed, again);
    if (step == AfterRead::kPublish) {
      failure = CloseInputs(read);
      if (!failure.failed()) failure = FinishPage(read.page);
      if (!failure.failed()) {
        outcome = {true, read.totals};
        return ShowLine(ShortText(kAreaDoneText));
      }
    }
    // The page begun is dropped, so the previous one stays.
    DropPage(read.page);
    CloseInputsQuietly(read);
    if (step != AfterRead::kReadAgain) return failure;
    platform::Pause(kRereadWaits[again]);
  }
}

}  // namespace fbpage
