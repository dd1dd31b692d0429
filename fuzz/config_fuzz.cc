// A configuration file of any bytes: the three header lines, then every
// area line as the run reads them; and the same bytes as fbpage.ini.
#include <algorithm>
#include <cstdio>
#include <optional>

#include "config/run_settings.h"
#include "config/settings.h"
#include "text/utc_time.h"
#include "fuzz_input.h"

using namespace fbpage;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::ScratchDirectory() + "/fbpage.cfg";
  fuzz::WriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
  TextReader reader;
  FBPAGE_FUZZ_CHECK(OpenTextForReading(path, reader).ok());
  RunSettings settings;
  FBPAGE_FUZZ_CHECK(ReadRunSettings(reader, settings).ok());
  // A separator is appended unless a directory already fills all 255 places.
  FBPAGE_FUZZ_CHECK(settings.fileBaseDir.view().ends_with('/') || settings.fileBaseDir.Full());
  FBPAGE_FUZZ_CHECK(settings.outputDir.view().ends_with('/') || settings.outputDir.Full());
  FBPAGE_FUZZ_CHECK(!settings.indexPageName.view().starts_with(' ') && !settings.indexPageName.view().ends_with(' '));
  // Every line ends somewhere before the file does, so this loop ends.
  for (bool atEnd = false; !atEnd;) {
    ShortText line;
    FBPAGE_FUZZ_CHECK(ReadTextLine(reader, line).ok());
    if (const std::optional<AreaEntry> area = ParseAreaLine(line)) {
      FBPAGE_FUZZ_CHECK(!area->areaCode.view().empty());
      FBPAGE_FUZZ_CHECK(area->areaCode.view().find(' ') == std::string_view::npos);
      FBPAGE_FUZZ_CHECK(area->pageName.view().find(' ') == std::string_view::npos);
      FBPAGE_FUZZ_CHECK(area->urlPrefix.view().ends_with('/') || area->urlPrefix.Full());
      FBPAGE_FUZZ_CHECK(area->urlPrefix.view().find(' ') == std::string_view::npos);
      FBPAGE_FUZZ_CHECK(!area->areaTitle.view().starts_with(' ') && !area->areaTitle.view().ends_with(' '));
    }
    FBPAGE_FUZZ_CHECK(AtTextEnd(reader, atEnd).ok());
  }
  FBPAGE_FUZZ_CHECK(CloseText(reader).ok());

  // As settings: read whole, or refused at one of its lines (or as a whole
  // for a feed without its base URL), and what is read is sound.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Settings ini;
  const SettingsError error = ParseSettings(text, ini);
  const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  FBPAGE_FUZZ_CHECK(!error.failed() || (error.line >= 1 && static_cast<std::size_t>(error.line) <= lines));
  if (!error.failed()) {
    FBPAGE_FUZZ_CHECK(ini.newMost >= 1 && ini.newMost <= kMostNewest);
    FBPAGE_FUZZ_CHECK(ini.dateFormat.empty() || DatePatternFault(ini.dateFormat).empty());
    FBPAGE_FUZZ_CHECK(!ini.feedFile.asked() || !ini.feedBaseUrl.empty());
    if (!ini.dateFormat.empty()) FBPAGE_FUZZ_CHECK(FormatUtcTime(ini.dateFormat, 4294967295u, kDateTextMax).size() <= kDateTextMax);
  }
  return 0;
}
