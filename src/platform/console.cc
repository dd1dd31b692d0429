/*
 * Keeps one descriptor for console text: standard output until StartConsole picks the terminal, or
 * -1 when quiet, which makes WriteConsole drop its bytes.
 */
#include "platform/console.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/process.h"

namespace fbpage::platform {
namespace {

int consoleFd = STDOUT_FILENO;

}  // namespace

void StartConsole(bool quiet) {
  if (quiet) {
    consoleFd = -1;
    return;
  }
  const int tty = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (tty >= 0) consoleFd = tty;
}

void WriteConsole(std::string_view bytes) {
  if (consoleFd >= 0) WriteDescriptor(consoleFd, bytes);
}

}  // namespace fbpage::platform
