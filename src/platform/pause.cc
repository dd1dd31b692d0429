#include "platform/pause.h"

#include <cerrno>
#include <ctime>

#include "platform/interrupts.h"

namespace fbpage::platform {

void Pause(std::chrono::milliseconds period) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(period);
  timespec left{static_cast<std::time_t>(seconds.count()),
                static_cast<long>(std::chrono::nanoseconds(period - seconds).count())};
  // A signal cuts the wait short; only a break ends it early.
  while (::nanosleep(&left, &left) != 0 && errno == EINTR && !BreakRequested()) {
  }
}

}  // namespace fbpage::platform
