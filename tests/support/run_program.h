// Runs the built fbpage the way cron does: a copy beside its configuration,
// in a new session without a controlling terminal, so console lines go to
// standard output where the test can read them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fbpage::testing {

struct RunResult {
  int exitStatus = -1;  // exit status, or -1 when the process did not exit normally
  int signal = 0;       // the signal that ended it, if one did
  std::string out;      // standard output bytes (console and run-time error line)
  std::string err;      // standard error bytes
};

// The path of the built fbpage binary.
std::string BuiltProgram();

// Copies `program` into `directory` as "fbpage" and returns the copy's path.
std::string InstallProgram(const std::string& directory, const std::string& program = BuiltProgram());

// Runs `program` with working directory `workingDirectory` and waits for it.
RunResult RunProgram(const std::string& program, const std::string& workingDirectory,
                     const std::vector<std::string>& arguments = {});

// Two new empty files outside any directory under test, for a started
// program's standard output and standard error.
struct CapturePaths {
  std::string out;
  std::string err;
};
CapturePaths MakeCapturePaths();

// What a started program finds besides its streams.
struct StartOptions {
  std::vector<int> closed;  // of descriptors 0-2, those it starts with closed
  int holdFd = -1;          // when set, it is started only once a byte can be read from this
  int uid = -1;             // when set, it runs as this user and group (the caller must be root)
  int gid = -1;
  std::vector<std::pair<std::string, std::string>> environment;  // set in its environment
  std::vector<std::pair<int, std::uint64_t>> limits;  // resource limits (RLIMIT_*) it starts under, soft and hard
};

// Options that only hold the start until a byte can be read from `fd`.
inline StartOptions HeldUntilReadable(int fd) {
  StartOptions options;
  options.holdFd = fd;
  return options;
}

// Starts `program` like RunProgram without waiting; returns its pid.
int StartProgram(const std::string& program, const std::string& workingDirectory, const std::string& outPath,
                 const std::string& errPath, const std::vector<std::string>& arguments = {},
                 const StartOptions& options = {});
// Waits for a started program and collects its result from the two files.
RunResult WaitProgram(int pid, const std::string& outPath, const std::string& errPath);

}  // namespace fbpage::testing
