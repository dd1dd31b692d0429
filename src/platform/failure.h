// The failure rule: a checked file operation that fails ends the run with a
// run-time error line naming the place of the check, a line on standard
// error saying what broke, and the error number as exit status.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error_numbers.h"
#include "platform/file.h"

namespace fbpage::platform {

// Every place where a file operation's result is checked.
enum class Place : std::uint8_t {
  kNone,
  kReadConfigHeader,
  kReadConfigLine,
  kPeekConfigEnd,
  kCreateIndexPage,
  kWriteIndexHeading,
  kWriteIndexLink,
  kWriteIndexClosing,
  kCloseIndexPage,
  kPublishIndexPage,
  kOpenDataFile,
  kSizeIndexFile,
  kCreateAreaPage,
  kWriteAreaHeading,
  kReadIndexRecord,
  kReadDataRecord,
  kOpenExtendedFile,
  kReadExtendedLine,  // the read of a file's block
  kCloseExtendedFile,
  kWriteAreaEntry,
  kWriteAreaClosing,
  kCloseDataFile,
  kCloseIndexFile,
  kCloseAreaPage,
  kPublishAreaPage,
  kOpenBaseHeaders,
  kOpenBaseIndex,
  kSizeBaseHeaders,
  kSizeBaseIndex,
  kLockBaseHeaders,
  kReadBaseHeader,
  kReadBaseIndex,
  kFindFileHeader,
  kReadFileHeader,
  kReadHeaderFields,
  kOpenBaseData,
  kSizeBaseData,
  kReadDataField,
  kCloseBaseData,
  kCloseBaseIndex,
  kCloseBaseHeaders,
  kOpenIndexFile,  // an index file that is there but does not open
  kAllocateMemory,  // a failed allocation anywhere in the run
  kGrowStack,       // the stack could not grow (or be reserved at the start)
  kCreateNewPage,
  kWriteNewPage,
  kCloseNewPage,
  kPublishNewPage,
  kCreateFeed,
  kWriteFeed,
  kCloseFeed,
  kPublishFeed,
  kCreateListing,  // the JSON listing
  kWriteListing,
  kCloseListing,
  kPublishListing,
  kRecheckInput,       // an input's stamp, taken again at the end of its area's read
  kRecheckBaseHeader,  // the base header, read again at the end of its area's read
  kCount
};

struct PlaceInfo {
  Place place;
  std::uint16_t segment;  // shown as XXXX:XXXX in the run-time error line
  std::uint16_t offset;
  Operation operation;
};

// The row of the table of places for `place`.
const PlaceInfo& InfoFor(Place place);

// How a run's step ended: no failure, a failed file operation at a place,
// or a break from the keyboard (no place, status 255).
struct Failure {
  Place place = Place::kNone;
  IoStatus status;
  std::string fileName;
  std::string reason;  // what was wrong with the bytes read; empty: the status says
  bool failed() const { return place != Place::kNone || !status.ok(); }
  bool interrupted() const { return place == Place::kNone && !status.ok(); }
};

// The end of a run that a break asked for.
inline Failure Interrupted() { return Failure{Place::kNone, IoStatus{kInterrupted, 0}, {}, {}}; }

// Ends the calling step with the failure of `step`, if it failed.
#define FBPAGE_RETURN_IF_FAILED(step)                                              \
  do {                                                                             \
    if (::fbpage::platform::Failure failure_ = (step); failure_.failed()) return failure_; \
  } while (false)

// Ends the calling step with the failure at `place` when `status` is not ok.
// A success costs a test and no Failure made and dropped: for the checks
// made for every file.
#define FBPAGE_RETURN_IF_NOT_OK(place, status, fileName)                           \
  do {                                                                             \
    if (const ::fbpage::platform::IoStatus status_ = (status); !status_.ok()) {    \
      return ::fbpage::platform::FailureAt((place), status_, (fileName));          \
    }                                                                              \
  } while (false)

// The failure at `place` for a `status` that is not ok. It names the file
// before the first NUL of `fileName`, or, when that leaves nothing, the
// whole of `fileName` with each NUL shown as "^@".
Failure FailureAt(Place place, IoStatus status, std::string_view fileName);

// The failure at `place` for bytes that make no sense, told by `reason`
// ("not a file base").
Failure DamageAt(Place place, IoStatus status, std::string_view fileName, std::string_view reason);

// A failure at `place` when `status` is not ok, else no failure. Inline:
// nearly every file operation of a run passes through here.
inline Failure Check(Place place, IoStatus status, std::string_view fileName) {
  if (status.ok()) return {};
  return FailureAt(place, status, fileName);
}

// The place's pair, "0A1C:0040".
std::string LocationText(const Failure& failure);

// "Runtime error 002 at 0A1C:0040." and CR LF.
std::string RuntimeErrorLine(const Failure& failure);

// "fbpage: cannot open NAME: REASON" and LF.
std::string ReasonLine(const Failure& failure);

// "fbpage: cannot open NAME: REASON" and LF, for an open that is no
// failure of the run's own (the configuration's).
std::string OpenFailureLine(IoStatus status, std::string_view fileName);

// Writes the run-time error line to standard output and the reason line to
// standard error.
void ReportFailure(const Failure& failure);

// Writes the two lines of the failure at `place` (kAllocateMemory or
// kGrowStack) for memory that could not be had while working on `name`,
// ENOMEM, without taking any memory from the heap: none may be left.
void ReportOutOfMemory(Place place, std::string_view name);

}  // namespace fbpage::platform
