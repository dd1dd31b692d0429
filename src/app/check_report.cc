/*
 * Composes the text of a check as returned strings and prints nothing itself, so the caller picks
 * the stream.
 */
#include "app/check_report.h"

#include "text/numbers.h"

namespace fbpage {

std::string CheckedAreaLine(std::string_view areaCode, const AreaOutcome& outcome) {
  std::string line = "area " + std::string(areaCode) + ": ";
  // The totals count only for a written area, so they are left out here.
  if (!outcome.written) return line + "no file base\n";
  const std::int64_t files = outcome.totals.fileCount;
  line += GroupThousands(LongToText(files)).view();
  // Only a count of exactly 1 takes the singular; an empty area reads as "files".
  line += files == 1 ? " file, " : " files, ";
  line += GroupThousands(LongToText(outcome.totals.totalBytes)).view();
  return line + " bytes\n";
}

std::string FailedAreaLine(std::string_view areaCode, const platform::Failure& failure) {
  return "area " + std::string(areaCode) + ": a run would fail here with status " +
         std::to_string(failure.status.error) + " at " + platform::LocationText(failure) + "\n";
}

std::string CheckEndLine(int status) {
  if (status == 0) return "check: a run would write every page\n";
  return "check: a run would end with status " + std::to_string(status) + "\n";
}

}  // namespace fbpage
