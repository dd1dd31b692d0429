// What the command line asks for. A run takes no arguments; the two options
// answer a question about the program and touch no configuration or page.
#pragma once

#include <string>

#include "text/short_text.h"

namespace fbpage {

enum class Request { kRun, kVersion, kHelp };

// Reads main's arguments (argv[0], the program, is not one of them): the
// first "--version", "--help" or "-h" decides; every other argument is
// ignored, so without one of these the request is a run.
Request ReadRequest(int argc, const char* const* argv);

// "fbpage " and the version of the build, with a line end.
std::string VersionText();

// A few lines on what a run does, the configuration file it would read
// beside the program in `programDirectory` (or that it finds none when the
// directory is unknown), the exit statuses and the manual page.
std::string HelpText(const ShortText& programDirectory);

// Writes the version or the help to standard output and returns the exit
// status, 0. Not for a run.
int AnswerRequest(Request request, const ShortText& programDirectory);

}  // namespace fbpage
