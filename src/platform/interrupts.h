// The signals a run answers. A break (SIGINT, Ctrl-C at the terminal) only
// sets a flag: the run looks at it after each console output, shows "^C" and
// ends through its normal path with status 255. SIGTERM and SIGHUP end the
// run at once with status 255, removing the pages not yet published.
#pragma once

namespace fbpage::platform {

// Installs the handlers; call first in main. Ignores SIGPIPE, so that a
// closed reader of the console does not end the run before its pages are
// done, and SIGXFSZ, so that a page past the file size limit fails at its
// write with EFBIG (error 27) and the run ends by the failure rule.
void StartInterrupts();

// True once a break has arrived.
bool BreakRequested();

}  // namespace fbpage::platform
