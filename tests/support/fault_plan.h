// Only in fbpage_faulty. The faults the test build of fbpage injects: which kind of file operation,
// on which file, at which of its occurrences, with which errno.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/error_numbers.h"

namespace fbpage::testing {

struct PlannedFault {
  platform::Operation operation = platform::Operation::kOpen;
  std::string nameSuffix;  // the file's name ends with this
  int occurrence = 1;      // the n-th such operation on such a file fails
  int osErrno = 0;         // or kPauseHere
};

// In place of an errno: the process stops itself (SIGSTOP) just before the
// operation, which then goes on unharmed once it is continued, so that a
// test can look at the run at that very point.
inline constexpr int kPauseHere = -1;

// "read:AREA.exb:2:5": the second read of a file whose name ends in
// "AREA.exb" fails with errno 5. Operations: open create read position write
// close publish. False for anything else.
bool ParseFault(std::string_view text, PlannedFault& fault);

// "publish:/area.htm:1": the process stops just before the first publish of
// a file whose name ends in "/area.htm". False for anything else.
bool ParsePause(std::string_view text, PlannedFault& pause);

// A file cut short during a run, as the BBS rewriting it would: just before
// the `occurrence`-th read of a file whose name ends in `nameSuffix`, the
// file is truncated to `size` bytes and the read goes on.
struct PlannedShrink {
  std::string nameSuffix;
  int occurrence = 1;
  long size = 0;
};

// "AREA.dat:2:590": the second read of a file whose name ends in "AREA.dat"
// finds it cut to 590 bytes. False for anything else.
bool ParseShrink(std::string_view text, PlannedShrink& shrink);

// The faults and shrinks every later file operation is checked against.
void SetFaultPlan(std::vector<PlannedFault> faults, std::vector<PlannedShrink> shrinks = {});

}  // namespace fbpage::testing
