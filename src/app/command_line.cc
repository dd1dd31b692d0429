/*
 * Turns the arguments into one CommandLine and composes the texts that answer it. ReadCommandLine
 * walks the arguments with a shared position `at`, which the long and short option readers move
 * past whatever they consume. Faults travel as a request of kUsageError inside the same result, so
 * callers look at `request` before the other fields. Nothing here prints or opens a file.
 */
#include "app/command_line.h"

#include <vector>

#include "config/run_settings.h"

#ifndef FBPAGE_VERSION
#error "FBPAGE_VERSION must be the version of project()"
#endif

namespace fbpage {
namespace {

constexpr std::string_view kConfigName = "config";

// Starts from a fresh CommandLine, so assigning the result also drops the quiet flag and
// configuration read before the fault.
CommandLine Fault(std::string error) {
  CommandLine line;
  line.request = Request::kUsageError;
  line.error = std::move(error);
  return line;
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// A request that ends the reading: help or version.
bool Answers(const CommandLine& line) {
  // A usage error stops the reading too, so the first fault is the one kept. kCheck does not, so
  // "--check --help" ends as help.
  return line.request == Request::kHelp || line.request == Request::kVersion ||
         line.request == Request::kUsageError;
}

// The configuration named by an option. An empty name would read as "no
// configuration can be found": say what it is instead.
void TakeConfig(std::string_view name, CommandLine& line) {
  if (name.empty()) {
    line = Fault("the configuration's file name is empty");
  } else {
    // A repeated option overwrites the name, so the last one given counts.
    line.configPath = std::string(name);
  }
}

// One long option, "--name" or "--name=value", at arguments[at]; moves `at`
// past what it took.
void ReadLongOption(std::span<const std::string_view> arguments, std::size_t& at, CommandLine& line) {
  const std::string_view argument = arguments[at++];
  const std::string_view body = argument.substr(2);
  const std::size_t equals = body.find('=');
  // Without '=' `equals` is npos and the whole body is the name. Only the first '=' splits:
  // "--config=a=b" gives the value "a=b".
  const std::string_view name = body.substr(0, equals);
  const bool hasValue = equals != std::string_view::npos;
  if (name == kConfigName) {
    if (hasValue) {
      TakeConfig(body.substr(equals + 1), line);
    } else if (at < arguments.size()) {
      // The next argument is taken whatever it looks like: "--config --check" names a file
      // "--check".
      TakeConfig(arguments[at++], line);
    } else {
      line = Fault("option '--config' requires an argument");
    }
    return;
  }
  Request request = Request::kRun;
  bool quiet = false;
  if (name == "quiet") {
    quiet = true;
  } else if (name == "check") {
    request = Request::kCheck;
  } else if (name == "help") {
    request = Request::kHelp;
  } else if (name == "version") {
    request = Request::kVersion;
  } else {
    line = Fault("unrecognized option " + Quoted(argument));
    return;
  }
  // Checked after the name, so "--quiet=1" is faulted here but "--bogus=1" as unrecognized.
  if (hasValue) {
    line = Fault("option '--" + std::string(name) + "' doesn't allow an argument");
    return;
  }
  line.quiet = line.quiet || quiet;
  // kRun here means the option was --quiet; skipping it keeps an earlier --check in force.
  if (request != Request::kRun) line.request = request;
}

// A group of short options, "-q", "-qh", "-cFILE", "-qc FILE".
void ReadShortOptions(std::span<const std::string_view> arguments, std::size_t& at, CommandLine& line) {
  const std::string_view argument = arguments[at++];
  for (std::size_t i = 1; i < argument.size(); ++i) {
    const char option = argument[i];
    if (option == 'q') {
      line.quiet = true;
    } else if (option == 'h') {
      line.request = Request::kHelp;
      // Letters after 'h' are not looked at: "-hz" is help, while "-zh" is a fault.
      return;
    } else if (option == 'c') {
      // What follows 'c' in the group is the file name, even letters that are options: "-cq" reads
      // file "q". In "-qc FILE" the 'c' is last, so the next argument is used.
      if (i + 1 < argument.size()) {
        TakeConfig(argument.substr(i + 1), line);
      } else if (at < arguments.size()) {
        TakeConfig(arguments[at++], line);
      } else {
        line = Fault("option requires an argument -- 'c'");
      }
      return;
    } else {
      line = Fault("invalid option -- " + Quoted(std::string_view(&option, 1)));
      return;
    }
  }
}

}  // namespace

CommandLine ReadCommandLine(std::span<const std::string_view> arguments) {
  CommandLine line;
  std::size_t at = 0;
  // The operand branch leaves `at` where it is; its fault ends the loop through Answers.
  while (at < arguments.size() && !Answers(line)) {
    const std::string_view argument = arguments[at];
    // Must come before the "--" prefix test, which would take it for a long option with an empty
    // name.
    if (argument == "--") {
      ++at;
      if (at < arguments.size()) line = Fault("extra operand " + Quoted(arguments[at]));
      break;
    }
    if (argument.starts_with("--")) {
      ReadLongOption(arguments, at, line);
    } else if (argument.size() > 1 && argument[0] == '-') {
      ReadShortOptions(arguments, at, line);
    } else {
      // The program takes no operands: everything comes from the configuration.
      line = Fault("extra operand " + Quoted(argument));
    }
  }
  return line;
}

CommandLine ReadCommandLine(int argc, const char* const* argv) {
  std::vector<std::string_view> arguments;
  // The views point into argv, while the result holds its own strings.
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return ReadCommandLine(arguments);
}

std::string DefaultConfigPath(std::string_view fixedPath, const ShortText& programDirectory) {
  if (!fixedPath.empty()) return std::string(fixedPath);
  if (programDirectory.empty()) return {};
  // ConfigFilePath works in ShortText, so a long path may be cut; `fixedPath` above is returned
  // whole.
  return std::string(ConfigFilePath(programDirectory).view());
}

std::string ConfigPathFor(const CommandLine& line, std::string_view defaultPath) {
  return line.configPath ? *line.configPath : std::string(defaultPath);
}

// The literals are joined at compile time, so FBPAGE_VERSION has to be a quoted string.
std::string VersionText() { return "fbpage " FBPAGE_VERSION "\n"; }

std::string UsageText() {
  return "Usage: fbpage [-q] [-c FILE] [--check]\n"
         "       fbpage --help | --version\n";
}

std::string HelpText(std::string_view configPath) {
  std::string text = UsageText();
  text +=
      "Publishes the file areas of a Synchronet BBS as static HTML: one page per\n"
      "area listed in the configuration and an index page linking them.\n"
      "\n"
      "  -c, --config=FILE  read the configuration FILE (and fbpage.ini beside it)\n"
      "  -q, --quiet        no console lines when the run succeeds\n"
      "      --check        read the configuration and every area's file base,\n"
      "                     report each area, write nothing\n"
      "  -h, --help         show this help\n"
      "      --version      show the version\n"
      "\n";
  // Without the program's directory no default configuration can be found:
  // the current directory is never searched instead.
  if (configPath.empty()) {
    text += "Configuration: none (the program's directory is unknown)\n";
  } else {
    text += "Configuration: ";
    text += configPath;
    text += "\n";
  }
  text +=
      "Exit status: 0 every page written; 64 a usage error; 78 a settings error;\n"
      "255 no configuration, another run, or a signal; others a file operation failed\n"
      "Manual: man fbpage\n";
  return text;
}

std::string UsageErrorText(const CommandLine& line) {
  return "fbpage: " + line.error + "\n" + UsageText() + "Try 'fbpage --help' for more information.\n";
}

}  // namespace fbpage
