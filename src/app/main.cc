// The command line decides: a usage error, the help or the version end
// before anything is read; a run (or a check) reads the configuration given
// with -c, else the default one.
#include <new>
#include <string_view>

#include "app/command_line.h"
#include "app/run_main.h"
#include "platform/console.h"
#include "platform/exit_status.h"
#include "platform/failure.h"
#include "platform/interrupts.h"
#include "platform/memory_reserve.h"
#include "platform/process.h"
#include "platform/publish.h"
#include "platform/stack_guard.h"
#include "text/program_directory.h"

namespace {

// The package's program reads its configuration from one fixed path; one
// built from source reads fbpage.cfg beside itself.
#ifdef FBPAGE_PACKAGED_CONFIG
constexpr std::string_view kFixedConfig = FBPAGE_PACKAGED_CONFIG;
#else
constexpr std::string_view kFixedConfig;
#endif

}  // namespace

int main(int argc, char** argv) try {
  // First, so that a signal from here on ends the run as the manual says.
  fbpage::platform::StartInterrupts();
  fbpage::platform::StartStackGuard();
  if (!fbpage::platform::StartMemoryReserve()) {
    fbpage::platform::ReportOutOfMemory(fbpage::platform::Place::kAllocateMemory, argv[0]);
    return fbpage::platform::kOutOfMemory;
  }
  fbpage::platform::FindJournalStreams();
  const fbpage::CommandLine line = fbpage::ReadCommandLine(argc, argv);
  if (line.request == fbpage::Request::kUsageError) {
    fbpage::platform::WriteErrorLine(fbpage::platform::Severity::kError, fbpage::UsageErrorText(line));
    return fbpage::platform::kUsageError;
  }
  const std::string configPath =
      fbpage::ConfigPathFor(line, fbpage::DefaultConfigPath(kFixedConfig, fbpage::ProgramDirectory()));
  if (line.request == fbpage::Request::kHelp || line.request == fbpage::Request::kVersion) {
    fbpage::platform::WriteStandardOutput(line.request == fbpage::Request::kVersion ? fbpage::VersionText()
                                                                                     : fbpage::HelpText(configPath));
    return fbpage::platform::kCompleteRun;
  }
  // With a standard descriptor closed and nothing to put in its place, the
  // console text would land in whichever file took it: end before any opens.
  if (!fbpage::platform::OpenClosedStandardDescriptors()) return fbpage::platform::kNoStandardDescriptors;
  const bool check = line.request == fbpage::Request::kCheck;
  // A check's report stands on standard output; the run's console lines
  // would only get in its way.
  fbpage::platform::StartConsole(line.quiet || check);
  if (check) fbpage::platform::PublishNothing();
  return fbpage::RunMain({.configPath = configPath, .check = check, .quiet = line.quiet});
} catch (const std::bad_alloc&) {
  // Before the run could start (the run itself reports its own).
  fbpage::platform::ReportOutOfMemory(fbpage::platform::Place::kAllocateMemory, argv[0]);
  return fbpage::platform::kOutOfMemory;
}
