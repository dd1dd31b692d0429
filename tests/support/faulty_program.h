// The test build of fbpage whose file operations fail on request.
#pragma once

#include <string>
#include <string_view>

namespace fbpage::testing {

// The path of the built fbpage_faulty binary; install it with InstallProgram
// and pass FaultArgument(...) values as its arguments.
std::string FaultyProgram();

// The argument that makes the `occurrence`-th `operation` ("open", "create",
// "read", "position", "write", "close", "publish") on a file whose name ends
// in `nameSuffix` fail with errno `osErrno`.
std::string FaultArgument(std::string_view operation, std::string_view nameSuffix, int occurrence, int osErrno);

// The argument that cuts a file whose name ends in `nameSuffix` to `size`
// bytes just before its `occurrence`-th read.
std::string ShrinkArgument(std::string_view nameSuffix, int occurrence, long size);

// The argument that stops the process (SIGSTOP) just before the
// `occurrence`-th `operation` on a file whose name ends in `nameSuffix`.
std::string PauseArgument(std::string_view operation, std::string_view nameSuffix, int occurrence);

}  // namespace fbpage::testing
