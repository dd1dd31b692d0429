// What a run shows on the console. After each output the run looks for a
// break: when one has come, "^C" and a line end are shown and the run ends
// through its normal path with status 255.
#pragma once

#include "platform/failure.h"
#include "text/short_text.h"

namespace fbpage {

platform::Failure ShowText(const ShortText& text);
platform::Failure ShowLine(const ShortText& text);  // the text and CR LF

}  // namespace fbpage
