#pragma once

#include "text/short_text.h"

namespace fbpage {

// The directory of the running program file, ending with "/": its path cut
// after the last "/". Empty when the path is unknown.
ShortText ProgramDirectory();

}  // namespace fbpage
