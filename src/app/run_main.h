// One run: read the configuration beside the program, write the index page
// and every area's page, report progress on the console.
#pragma once

#include <chrono>

#include "platform/range_lock.h"
#include "text/short_text.h"

namespace fbpage {

// Runs with the configuration in `programDirectory` and returns the exit
// status (platform/exit_status.h): 0 after a complete run, 255 when the
// configuration does not open or a break came, else the error number of the
// failed file operation, whose run-time error line has been written. A
// current-format area's lock is waited for up to `lockRetry`.
int RunMain(const ShortText& programDirectory, std::chrono::milliseconds lockRetry = platform::kLockRetryPeriod);

}  // namespace fbpage
