/*
 * Follows each output with a check for a break. The check writes "^C" with WriteConsoleText, not
 * ShowText, which would check again and recurse.
 */
#include "app/console_output.h"

#include "platform/interrupts.h"
#include "text/text_file.h"

namespace fbpage {
namespace {

platform::Failure AfterOutput() {
  if (!platform::BreakRequested()) return {};
  WriteConsoleText(ShortText("^C\r\n"));
  return platform::Interrupted();
}

}  // namespace

platform::Failure ShowText(const ShortText& text) {
  WriteConsoleText(text);
  return AfterOutput();
}

platform::Failure ShowLine(const ShortText& text) {
  WriteConsoleLine(text);
  return AfterOutput();
}

}  // namespace fbpage
