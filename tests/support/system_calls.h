// Counts the system calls a run of the program makes, by tracing it the way
// a debugger does: each call stops the program on its way into the kernel.
#pragma once

#include <string>
#include <vector>

#include "run_program.h"

namespace fbpage::testing {

struct TracedRun {
  RunResult run;
  long calls = 0;   // every system call, from its start to its exit
  long writes = 0;  // of them, write calls (pages and console)
  long waits = 0;   // futex calls: one thread of the run waiting for another
  long memory = 0;  // mmap, munmap, mprotect, madvise and brk: the C library's memory
};

// Runs `program` as RunProgram does, counting its system calls.
TracedRun CountSystemCalls(const std::string& program, const std::string& workingDirectory,
                           const std::vector<std::string>& arguments = {});

}  // namespace fbpage::testing
