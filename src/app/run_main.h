// One run: read the configuration, write the index page
// and every area's page, report progress on the console.
#pragma once

#include <chrono>
#include <string>

#include "platform/range_lock.h"
#include "text/short_text.h"

namespace fbpage {

struct RunOptions {
  std::string configPath;  // empty: none can be found
  // A check: every read of a run, no page written (the caller has said
  // platform::PublishNothing), no lock taken; a line per area on standard
  // output unless `quiet`. An area that fails is reported and the check goes
  // on with the next; the status is the first failure's.
  bool check = false;
  bool quiet = false;
  std::chrono::milliseconds lockRetry = platform::kLockRetryPeriod;  // for a current-format area's lock
};

// Runs with the configuration at `options.configPath` and returns the exit
// status (platform/exit_status.h): 0 after a complete run, 255 when the
// configuration does not open or a break came, else the error number of the
// failed file operation, whose run-time error line has been written.
int RunMain(const RunOptions& options);

}  // namespace fbpage
