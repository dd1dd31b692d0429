#include "app/command_line.h"

#include <string_view>

#include "config/run_settings.h"
#include "platform/process.h"

#ifndef FBPAGE_VERSION
#error "FBPAGE_VERSION must be the version of project()"
#endif

namespace fbpage {

Request ReadRequest(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    if (argument == "--version") return Request::kVersion;
    if (argument == "--help" || argument == "-h") return Request::kHelp;
  }
  return Request::kRun;
}

std::string VersionText() { return "fbpage " FBPAGE_VERSION "\n"; }

std::string HelpText(const ShortText& programDirectory) {
  std::string text =
      "Usage: fbpage [--version | --help]\n"
      "Publishes the file areas of a Synchronet BBS as static HTML: one page per\n"
      "area listed in the configuration and an index page linking them.\n"
      "Any other argument is ignored.\n";
  // Without the program's directory a run finds no configuration: it never
  // looks in the current directory.
  if (programDirectory.empty()) {
    text += "Configuration: none (the program's directory is unknown)\n";
  } else {
    text += "Configuration: ";
    text += ConfigFilePath(programDirectory).view();
    text += "\n";
  }
  text +=
      "Exit status: 0 every page written; 255 no configuration, or a signal; 78 fbpage.ini is wrong;\n"
      "  2-6, 100, 101 a file operation failed\n"
      "Manual: man fbpage\n";
  return text;
}

int AnswerRequest(Request request, const ShortText& programDirectory) {
  platform::WriteStandardOutput(request == Request::kVersion ? VersionText() : HelpText(programDirectory));
  return 0;
}

}  // namespace fbpage
