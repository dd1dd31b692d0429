// Waiting a while, as a run does before it reads a changing area again.
#pragma once

#include <chrono>

namespace fbpage::platform {

// Returns after `period`, or earlier once a break has arrived, so that a
// break is answered at once. SIGTERM and SIGHUP end the run in the wait as
// anywhere else.
void Pause(std::chrono::milliseconds period);

}  // namespace fbpage::platform
