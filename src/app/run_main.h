// One run: read the configuration beside the program, write the index page
// and every area's page, report progress on the console.
#pragma once

#include "text/short_text.h"

namespace fbpage {

// Runs with the configuration in `programDirectory` and returns the exit
// status (platform/exit_status.h): 0 after a complete run, 255 when the
// configuration does not open or a break came, else the error number of the
// failed file operation, whose run-time error line has been written.
int RunMain(const ShortText& programDirectory);

}  // namespace fbpage
