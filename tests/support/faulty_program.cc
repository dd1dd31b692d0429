/*
 * Builds the arguments that ParseFault, ParseShrink and ParsePause take apart again, so the order
 * of the fields here must match theirs. Nothing is checked at this end: a suffix with a colon in
 * it gives one field too many, and the started program exits with status 64.
 */
#include "faulty_program.h"

#ifndef FBPAGE_FAULTY_BINARY
#error "FBPAGE_FAULTY_BINARY must name the built test program"
#endif

namespace fbpage::testing {

std::string FaultyProgram() { return FBPAGE_FAULTY_BINARY; }

std::string FaultArgument(std::string_view operation, std::string_view nameSuffix, int occurrence, int osErrno) {
  return "--fail=" + std::string(operation) + ":" + std::string(nameSuffix) + ":" + std::to_string(occurrence) +
         ":" + std::to_string(osErrno);
}

std::string ShrinkArgument(std::string_view nameSuffix, int occurrence, long size) {
  return "--shrink=" + std::string(nameSuffix) + ":" + std::to_string(occurrence) + ":" + std::to_string(size);
}

std::string PauseArgument(std::string_view operation, std::string_view nameSuffix, int occurrence) {
  return "--pause=" + std::string(operation) + ":" + std::string(nameSuffix) + ":" + std::to_string(occurrence);
}

}  // namespace fbpage::testing
