// What --check says on standard output: a line per area, then what a run
// would have done. The reasons stand on standard error, as in a run.
#pragma once

#include <string>
#include <string_view>

#include "app/area_run.h"
#include "platform/failure.h"

namespace fbpage {

// "area UPLOADS: 4 files, 3,450,065 bytes" or "area NEWS: no file base",
// with a line end.
std::string CheckedAreaLine(std::string_view areaCode, const AreaOutcome& outcome);

// "area GAMES: a run would fail here with status 2 at 0B3E:0027", with a
// line end.
std::string FailedAreaLine(std::string_view areaCode, const platform::Failure& failure);

// "check: a run would write every page" for status 0, else "check: a run
// would end with status N", with a line end.
std::string CheckEndLine(int status);

}  // namespace fbpage
