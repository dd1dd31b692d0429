// The settings of a run: fbpage.ini beside the configuration, read and
// checked before anything is written.
#pragma once

#include <string>
#include <string_view>

#include "config/settings.h"
#include "platform/failure.h"

namespace fbpage {

// The path of fbpage.ini in the directory of the configuration at `configPath`.
std::string SettingsPath(std::string_view configPath);

// Reads fbpage.ini beside the configuration at `configPath` into `settings`
// (no file: no settings, `settings.present` false) and checks it against
// the configuration's areas, read for it through a second open. `bad` is
// true when the settings are wrong: the error line is then on standard
// error, and the run must end with kBadSettings. A failed read of the
// configuration is a failure at its places, as in a run.
platform::Failure LoadSettings(std::string_view configPath, Settings& settings, bool& bad);

}  // namespace fbpage
