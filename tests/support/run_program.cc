/*
 * Runs a program in a prepared child process and collects its exit status and output. RunProgram
 * chains MakeCapturePaths, StartProgram and WaitProgram; a test that must act while the program
 * runs calls them itself. The output travels through the two capture files, which WaitProgram
 * reads and deletes, so each started program is waited for once. If a checked step of the child's
 * setup fails, or the exec does, the result is exit status 127.
 */
#include "run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "filebase_writer.h"

#ifndef FBPAGE_BINARY
#error "FBPAGE_BINARY must name the built program"
#endif

namespace fbpage::testing {

std::string BuiltProgram() { return FBPAGE_BINARY; }

std::string InstallProgram(const std::string& directory, const std::string& program) {
  // Put in place by a rename, as an installer does: the kernel may hold a
  // program that just ran with several threads for a while after its exit,
  // and a busy program cannot be written over.
  const std::string copy = directory + "/fbpage";
  // Beside the target, so that the rename stays within one file system and replaces the old copy
  // in one step.
  const std::string fresh = copy + ".new";
  std::filesystem::copy_file(program, fresh, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(fresh, std::filesystem::perms::owner_all);
  std::filesystem::rename(fresh, copy);
  return copy;
}

int StartProgram(const std::string& program, const std::string& workingDirectory, const std::string& outPath,
                 const std::string& errPath, const std::vector<std::string>& arguments,
                 const StartOptions& options) {
  const pid_t pid = ::fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    ::setsid();  // no controlling terminal: /dev/tty does not open
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = ::open("/dev/null", O_RDONLY);
    // The capture files are opened before the chdir, so relative paths to them start from the
    // caller's directory. A relative `program` is resolved after it, from workingDirectory.
    if (out < 0 || err < 0 || in < 0 || ::chdir(workingDirectory.c_str()) != 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    for (const int fd : {in, out, err}) {
      // A descriptor numbered 0 to 2 is now one of the streams and must stay open.
      if (fd > 2) ::close(fd);
    }
    for (const int fd : options.closed) ::close(fd);
    // The streams are ready by now, but user, limits and environment still wait for the byte. End
    // of file instead of a byte ends the child with 127.
    if (options.holdFd >= 0) {
      char byte = 0;
      if (::read(options.holdFd, &byte, 1) != 1) ::_exit(127);
      ::close(options.holdFd);
    }
    // Groups and gid go first, because after setuid the process may no longer change them. Set uid
    // and gid together. The capture files are already open, so the new user needs no rights to
    // them.
    if (options.uid >= 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(options.gid)) != 0 ||
         ::setuid(static_cast<uid_t>(options.uid)) != 0)) {
      ::_exit(127);
    }
    for (const auto& [resource, value] : options.limits) {
      // Setting the hard limit too keeps an unprivileged program from raising the soft one again.
      const rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
      if (::setrlimit(resource, &limit) != 0) ::_exit(127);
    }
    for (const auto& [name, value] : options.environment) {
      if (::setenv(name.c_str(), value.c_str(), 1) != 0) ::_exit(127);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

RunResult WaitProgram(int pid, const std::string& outPath, const std::string& errPath) {
  int status = 0;
  // A signal to the test only interrupts the wait. A stopped child does not end it, so a program
  // held by a "--pause=" argument must be continued first.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) std::abort();
  }
  RunResult result;
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.out = ReadWholeFile(outPath);
  result.err = ReadWholeFile(errPath);
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  return result;
}

CapturePaths MakeCapturePaths() {
  // The captured streams live outside the directory under test, so they never
  // show up in its listing.
  char outPath[] = "/tmp/fbpage-out-XXXXXX";
  // mkstemp writes the chosen name over the X's, hence arrays and not pointers to literals. It
  // also creates the file, so runs side by side cannot get the same name.
  char errPath[] = "/tmp/fbpage-err-XXXXXX";
  const int out = ::mkstemp(outPath);
  const int err = ::mkstemp(errPath);
  if (out < 0 || err < 0) std::abort();
  ::close(out);
  ::close(err);
  return {outPath, errPath};
}

RunResult RunProgram(const std::string& program, const std::string& workingDirectory,
                     const std::vector<std::string>& arguments) {
  const CapturePaths paths = MakeCapturePaths();
  return WaitProgram(StartProgram(program, workingDirectory, paths.out, paths.err, arguments), paths.out, paths.err);
}

}  // namespace fbpage::testing
