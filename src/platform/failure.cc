/*
 * Turns a failed operation into the two messages shown for it: a numbered run-time error line on
 * standard output, and a sentence with the file's name and the reason for the error output.
 * FailureAt or DamageAt builds a Failure and ReportFailure writes it; its place picks the row of
 * kPlaces that supplies the location and the verb. ReportOutOfMemory writes the same pair from
 * arrays on the stack, for when no memory can be had.
 */
#include "platform/failure.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/process.h"

namespace fbpage::platform {
namespace {

using enum Place;
using enum Operation;

// One row per checked place; no two rows share a pair.
constexpr PlaceInfo kPlaces[] = {
    {kNone, 0x0000, 0x0000, kOpen},
    {kReadConfigHeader, 0x0A12, 0x0041, kRead},
    {kReadConfigLine, 0x0A12, 0x00B7, kRead},
    {kPeekConfigEnd, 0x0A12, 0x00E3, kRead},
    {kCreateIndexPage, 0x0A12, 0x0112, kCreate},
    {kWriteIndexHeading, 0x0A12, 0x0139, kWrite},
    {kWriteIndexLink, 0x0A12, 0x01C4, kWrite},
    {kWriteIndexClosing, 0x0A12, 0x0215, kWrite},
    {kCloseIndexPage, 0x0A12, 0x0233, kClose},
    {kPublishIndexPage, 0x0A12, 0x0248, kPublish},
    {kOpenDataFile, 0x0B3E, 0x0027, kOpen},
    {kSizeIndexFile, 0x0B3E, 0x0052, kPosition},
    {kCreateAreaPage, 0x0B3E, 0x0090, kCreate},
    {kWriteAreaHeading, 0x0B3E, 0x00C9, kWrite},
    {kReadIndexRecord, 0x0C07, 0x0034, kRead},
    {kReadDataRecord, 0x0C07, 0x0081, kRead},
    {kOpenExtendedFile, 0x0C4A, 0x0019, kOpen},
    {kReadExtendedLine, 0x0C4A, 0x0066, kRead},
    {kCloseExtendedFile, 0x0C4A, 0x00D2, kClose},
    {kWriteAreaEntry, 0x0B3E, 0x0141, kWrite},
    {kWriteAreaClosing, 0x0B3E, 0x01F3, kWrite},
    {kCloseDataFile, 0x0B3E, 0x0238, kClose},
    {kCloseIndexFile, 0x0B3E, 0x024B, kClose},
    {kCloseAreaPage, 0x0B3E, 0x025E, kClose},
    {kPublishAreaPage, 0x0B3E, 0x0277, kPublish},
    {kOpenBaseHeaders, 0x0D15, 0x0023, kOpen},
    {kOpenBaseIndex, 0x0D15, 0x0048, kOpen},
    {kSizeBaseHeaders, 0x0D15, 0x0061, kPosition},
    {kSizeBaseIndex, 0x0D15, 0x0077, kPosition},
    {kLockBaseHeaders, 0x0D15, 0x0094, kLock},
    {kReadBaseHeader, 0x0D15, 0x00B2, kRead},
    {kReadBaseIndex, 0x0D15, 0x0105, kRead},
    {kFindFileHeader, 0x0D5C, 0x0031, kRead},
    {kReadFileHeader, 0x0D5C, 0x0058, kRead},
    {kReadHeaderFields, 0x0D5C, 0x00A6, kRead},
    {kOpenBaseData, 0x0D5C, 0x00F4, kOpen},
    {kSizeBaseData, 0x0D5C, 0x010B, kPosition},
    {kReadDataField, 0x0D5C, 0x0139, kRead},
    {kCloseBaseData, 0x0D15, 0x01C8, kClose},
    {kCloseBaseIndex, 0x0D15, 0x01DB, kClose},
    {kCloseBaseHeaders, 0x0D15, 0x01EE, kClose},
    {kOpenIndexFile, 0x0B3E, 0x0012, kOpen},
    {kAllocateMemory, 0x0A12, 0x0262, kAllocate},
    {kGrowStack, 0x0A12, 0x0276, kAllocate},
    {kCreateNewPage, 0x0E20, 0x0012, kCreate},
    {kWriteNewPage, 0x0E20, 0x0047, kWrite},
    {kCloseNewPage, 0x0E20, 0x0089, kClose},
    {kPublishNewPage, 0x0E20, 0x00A4, kPublish},
    {kCreateFeed, 0x0E41, 0x0012, kCreate},
    {kWriteFeed, 0x0E41, 0x0047, kWrite},
    {kCloseFeed, 0x0E41, 0x0089, kClose},
    {kPublishFeed, 0x0E41, 0x00A4, kPublish},
    {kCreateListing, 0x0E63, 0x0012, kCreate},
    {kWriteListing, 0x0E63, 0x0047, kWrite},
    {kCloseListing, 0x0E63, 0x0089, kClose},
    {kPublishListing, 0x0E63, 0x00A4, kPublish},
    {kRecheckInput, 0x0B3E, 0x02A4, kPosition},
    {kRecheckBaseHeader, 0x0D15, 0x0211, kRead},
};
// A place without a row, or a row too many, stops the build.
static_assert(std::size(kPlaces) == static_cast<std::size_t>(kCount));

// Rows stand in the order of the places, and no two share a pair.
constexpr bool TableIsSound() {
  // InfoFor uses a place's value as the index of its row, so a row out of order would report
  // another place's location. Unique pairs let the location in an error line be traced back to a
  // single place.
  for (std::size_t i = 0; i < std::size(kPlaces); ++i) {
    if (static_cast<std::size_t>(kPlaces[i].place) != i) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (kPlaces[i].segment == kPlaces[j].segment && kPlaces[i].offset == kPlaces[j].offset) return false;
    }
  }
  return true;
}
static_assert(TableIsSound());

// A page that cannot be published is reported like one that cannot be created. The last return
// serves only a value outside the cases; as there is no default, a compiler can warn of an
// operation left out.
const char* VerbFor(Operation operation) {
  switch (operation) {
    case kOpen:
      return "cannot open";
    case kCreate:
    case kPublish:
      return "cannot create";
    case kRead:
      return "cannot read";
    case kPosition:
      return "cannot position in";
    case kWrite:
      return "cannot write";
    case kClose:
      return "cannot close";
    case kLock:
      return "cannot lock";
    case kAllocate:
      return "cannot allocate memory for";
  }
  return "cannot use";
}

std::string Reason(const Failure& failure) {
  // The most exact reason wins: a text set by DamageAt, then the error in osErrno, then the bare
  // number. kNotRegularFile travels in osErrno too, so it has to be tested before strerror gets
  // the value. The two short counts are reached only with osErrno 0, when there is no system error
  // to quote.
  if (!failure.reason.empty()) return failure.reason;
  const IoStatus& status = failure.status;
  if (status.osErrno == kNotRegularFile) return "not a regular file";
  if (status.osErrno != 0) return std::strerror(status.osErrno);
  if (status.error == kShortRead) return "the file ends inside a record";
  if (status.error == kShortWrite) return "not all bytes were written";
  return "error " + std::to_string(status.error);
}

}  // namespace

const PlaceInfo& InfoFor(Place place) {
  const auto index = static_cast<std::size_t>(place);
  // A value past the table falls back to row 0, that of kNone, so a failure can still be reported.
  return kPlaces[index < std::size(kPlaces) ? index : 0];
}

Failure FailureAt(Place place, IoStatus status, std::string_view fileName) {
  std::string name(UsableName(fileName));
  // A name cut to nothing by a NUL names no file: show it as configured,
  // each NUL as "^@", so the line says which one it was.
  if (name.empty()) {
    for (const char c : fileName) {
      if (c == '\0') {
        name += "^@";
      } else {
        name += c;
      }
    }
  }
  // The empty reason leaves the wording to Reason, which takes it from the status.
  return Failure{place, status, name, {}};
}

// The given reason replaces what the status would say in the reason line; the status still
// supplies the number in the run-time error line.
Failure DamageAt(Place place, IoStatus status, std::string_view fileName, std::string_view reason) {
  Failure failure = FailureAt(place, status, fileName);
  failure.reason = reason;
  return failure;
}

std::string LocationText(const Failure& failure) {
  const PlaceInfo& info = InfoFor(failure.place);
  char text[16];
  // Both halves are padded to four hex digits: kReadIndexRecord gives "0C07:0034".
  std::snprintf(text, sizeof text, "%04X:%04X", info.segment, info.offset);
  return text;
}

// The run-time error line in `line`, without the heap.
void FormatRuntimeErrorLine(const Failure& failure, char (&line)[64]) {
  // The parameter is a reference to the array so that sizeof gives 64 and not the size of a
  // pointer. The remainder keeps the number to three digits: error 2 at kOpenDataFile gives
  // "Runtime error 002 at 0B3E:0027." and CR LF.
  const PlaceInfo& info = InfoFor(failure.place);
  std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.\r\n", failure.status.error % 1000,
                info.segment, info.offset);
}

std::string RuntimeErrorLine(const Failure& failure) {
  char line[64];
  FormatRuntimeErrorLine(failure, line);
  return line;
}

std::string ReasonLine(const Failure& failure) {
  // A missing a.dat at kOpenDataFile gives "fbpage: cannot open a.dat: No such file or directory".
  return std::string("fbpage: ") + VerbFor(InfoFor(failure.place).operation) + " " + failure.fileName +
         ": " + Reason(failure) + "\n";
}

std::string OpenFailureLine(IoStatus status, std::string_view fileName) {
  // The row of kNone has kOpen as its operation, which gives the verb "cannot open" without a
  // place of its own.
  return ReasonLine(FailureAt(Place::kNone, status, fileName));
}

void ReportFailure(const Failure& failure) {
  // The journal's form below cuts off the last two characters, so it relies on this line ending
  // with CR LF.
  std::string line = RuntimeErrorLine(failure);
  // The journal keeps a line with a CR in it as data, not text: there the
  // line ends with LF alone, marked as an error.
  if (Journal().output) line = "<3>" + line.substr(0, line.size() - 2) + "\n";
  WriteStandardOutput(line);
  WriteErrorLine(Severity::kError, ReasonLine(failure));
}

void ReportOutOfMemory(Place place, std::string_view name) {
  // The failure is left without a name, and the name is used only as a view further down, so no
  // string has to grow here.
  const Failure failure{place, IoStatus{kOutOfMemory, ENOMEM}, {}, {}};
  char line[64];
  FormatRuntimeErrorLine(failure, line);
  // As ReportFailure writes them, the journal's prefixes too.
  const PlaceInfo& info = InfoFor(place);
  // Formats the line again over the first one, with LF alone at its end.
  if (Journal().output) {
    std::snprintf(line, sizeof line, "<3>Runtime error %03d at %04X:%04X.\n", kOutOfMemory, info.segment, info.offset);
  }
  WriteStandardOutput(line);
  const std::string_view shown = UsableName(name);
  // Room for 4096 bytes of name, the most the precision below lets through, and 256 for the words
  // around it. The precision is needed as well because a view need not end with a NUL.
  char reason[256 + 4096];
  const int length = std::snprintf(reason, sizeof reason, "%sfbpage: %s %.*s: %s\n", Journal().error ? "<3>" : "",
                                   VerbFor(info.operation), static_cast<int>(std::min<std::size_t>(shown.size(), 4096)),
                                   shown.data(), std::strerror(ENOMEM));
  // snprintf returns the length the whole text would have had, even when it was cut, so the count
  // is capped at what the array holds before its NUL. A negative length means formatting failed,
  // and nothing is written.
  if (length > 0) WriteStandardError(std::string_view(reason, std::min<std::size_t>(length, sizeof reason - 1)));
}

}  // namespace fbpage::platform
