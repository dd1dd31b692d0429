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
  // Of them, the opens, reads, seeks, stats and locks of files: what a run's
  // reading of its inputs costs. The rest also holds what the C library and a sanitizer's
  // runtime do for the run's threads (memory, waits, their own pipes), which
  // depends on the timing of the threads, not on the inputs.
  long fileCalls = 0;
};

// Runs `program` as RunProgram does, counting its system calls.
TracedRun CountSystemCalls(const std::string& program, const std::string& workingDirectory,
                           const std::vector<std::string>& arguments = {});

}  // namespace fbpage::testing
