// What the command line asks for: a run (or a check that writes nothing),
// with its configuration and how much it says, or the help or the version.
// A usage error is found before anything is read or written.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "text/short_text.h"

namespace fbpage {

enum class Request { kRun, kCheck, kHelp, kVersion, kUsageError };

struct CommandLine {
  Request request = Request::kRun;
  bool quiet = false;
  std::optional<std::string> configPath;  // from -c or --config; none: the default
  std::string error;                      // for kUsageError: "unrecognized option '--bogus'"
};

// Reads the arguments after the program name, left to right, as GNU tools
// do, except that a long option is only ever its whole name (no
// abbreviations). Options are "-c FILE" ("-cFILE", "--config=FILE",
// "--config FILE"), "-q" ("--quiet"), "--check", "-h" ("--help") and
// "--version"; short options may be grouped ("-qc FILE"); "--" ends them.
// The first fault (an unknown option, a missing or unwanted argument, any
// other argument) makes a usage error; otherwise --help or --version,
// whichever comes first, decides, and then --check.
CommandLine ReadCommandLine(std::span<const std::string_view> arguments);

// The same from main's argc and argv (argv[0], the program, is no argument).
CommandLine ReadCommandLine(int argc, const char* const* argv);

// The configuration a run reads without -c: `fixedPath` when the build set
// one (the package's), else fbpage.cfg in `programDirectory`, cut as every
// composed path of the configuration is; empty when that is unknown.
std::string DefaultConfigPath(std::string_view fixedPath, const ShortText& programDirectory);

// The configuration a run reads: the one given, else `defaultPath`.
std::string ConfigPathFor(const CommandLine& line, std::string_view defaultPath);

// "fbpage " and the version of the build, with a line end.
std::string VersionText();

// The two synopsis lines, "Usage: fbpage ..." and the line after it.
std::string UsageText();

// The usage, every option, the configuration a run would read
// (`configPath`; empty when none can be found), the exit statuses and the
// manual page.
std::string HelpText(std::string_view configPath);

// "fbpage: " and the error, the usage, and where the help is.
std::string UsageErrorText(const CommandLine& line);

}  // namespace fbpage
