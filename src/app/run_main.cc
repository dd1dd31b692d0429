#include "app/run_main.h"

#include <optional>
#include <string>
#include <vector>

#include "app/area_run.h"
#include "app/console_output.h"
#include "app/page_file.h"
#include "app/settings_file.h"
#include "config/run_settings.h"
#include "pages/index_page.h"
#include "pages/modern_page.h"
#include "pages/page_lines.h"
#include "platform/exit_status.h"
#include "platform/failure.h"
#include "platform/process.h"
#include "platform/run_lock.h"
#include "text/text_file.h"

namespace fbpage {
namespace {

using platform::Check;

constexpr std::string_view kTitleText = "synchronet filebase -> www!";
constexpr std::string_view kConfigMissingText = "can't open the config file!";
constexpr std::string_view kProcessingText = "processing area: ";
constexpr std::string_view kAnotherRunText = "another run is in progress";

constexpr PagePlaces kIndexPagePlaces = {Place::kCreateIndexPage, Place::kCloseIndexPage, Place::kPublishIndexPage};

struct RunFiles {
  TextReader config;
  ShortText configPath;
  PageFile index;
  std::chrono::milliseconds lockRetry = platform::kLockRetryPeriod;
  platform::DirectoryNames names;  // of the file base directories, read once
  Settings settings;               // from fbpage.ini, read before anything is written
  // The modern index page is written after the areas, from what became of each.
  std::vector<AreaSummary> areas;
};

bool Modern(const RunFiles& files) { return files.settings.layout == Layout::kModern; }

PageLook LookOf(const Settings& settings) { return {settings.language, settings.stylesheet}; }

Failure ReadConfigLine(RunFiles& files, ShortText& line) {
  return Check(Place::kReadConfigLine, ReadTextLine(files.config, line), files.configPath.view());
}

Failure PeekConfigEnd(RunFiles& files, bool& atEnd) {
  return Check(Place::kPeekConfigEnd, AtTextEnd(files.config, atEnd), files.configPath.view());
}

// One area line: its console line, its link on the classic index page, its
// page; what became of it is kept for the modern index page.
Failure HandleArea(RunFiles& files, const RunSettings& settings, const AreaEntry& area) {
  FBPAGE_RETURN_IF_FAILED(ShowText(Compose(kProcessingText, area.areaCode.view())));
  AreaLook look{{area.urlPrefix, files.settings.layout}, LookOf(files.settings), std::string(settings.indexPageName.view())};
  ShortText title = area.areaTitle;
  if (Modern(files)) {
    // A page's title and heading must not be empty: the area's code stands in.
    if (title.empty()) title = area.areaCode;
  } else {
    FBPAGE_RETURN_IF_FAILED(Check(Place::kWriteIndexLink, PutComposedLine(files.index, [&](char* space) {
                                    return ComposeIndexLinkLine(space, area.pageName, area.areaTitle);
                                  }), files.index.path));
  }
  AreaOutcome outcome;
  FBPAGE_RETURN_IF_FAILED(BuildAreaPage(ComposePath(settings.fileBaseDir.view(), area.areaCode.view()), title, look,
                                        ComposePath(settings.outputDir.view(), area.pageName.view()), files.names,
                                        outcome, files.lockRetry));
  if (Modern(files)) {
    files.areas.push_back({std::string(area.pageName.view()), std::string(title.view()), outcome.written,
                           outcome.totals, {}});
  }
  return {};
}

Failure WriteIndexBytes(RunFiles& files, Place place, const std::string& bytes) {
  return Check(place, WriteLineBytes(files.index.writer, bytes.data(), bytes.size()), files.index.path);
}

// The modern index page, one line per area, once every area is done.
Failure WriteModernIndex(RunFiles& files, const RunSettings& settings) {
  FBPAGE_RETURN_IF_FAILED(CreatePage(files.index, ComposePath(settings.outputDir.view(), settings.indexPageName.view()),
                                     kIndexPagePlaces));
  FBPAGE_RETURN_IF_FAILED(WriteIndexBytes(files, Place::kWriteIndexHeading, ModernIndexStart(LookOf(files.settings))));
  for (const AreaSummary& area : files.areas) {
    FBPAGE_RETURN_IF_FAILED(WriteIndexBytes(files, Place::kWriteIndexLink, ModernIndexLine(area)));
  }
  FBPAGE_RETURN_IF_FAILED(WriteIndexBytes(files, Place::kWriteIndexClosing, ModernIndexEnd()));
  return FinishPage(files.index);
}

// Everything after the configuration has opened.
Failure Run(RunFiles& files) {
  RunSettings settings;
  FBPAGE_RETURN_IF_FAILED(
      Check(Place::kReadConfigHeader, ReadRunSettings(files.config, settings), files.configPath.view()));

  if (!Modern(files)) {
    FBPAGE_RETURN_IF_FAILED(CreatePage(
        files.index, ComposePath(settings.outputDir.view(), settings.indexPageName.view()), kIndexPagePlaces));
    FBPAGE_RETURN_IF_FAILED(WritePageLine(files.index, Place::kWriteIndexHeading, ShortText(kIndexTitleLine)));
    FBPAGE_RETURN_IF_FAILED(WritePageLine(files.index, Place::kWriteIndexHeading, ShortText(kIndexHeadingLine)));
  }

  // One line is always read after the header, then the end is tested.
  for (bool atEnd = false; !atEnd;) {
    ShortText line;
    FBPAGE_RETURN_IF_FAILED(ReadConfigLine(files, line));
    if (const std::optional<AreaEntry> area = ParseAreaLine(line)) {
      FBPAGE_RETURN_IF_FAILED(HandleArea(files, settings, *area));
    }
    FBPAGE_RETURN_IF_FAILED(PeekConfigEnd(files, atEnd));
  }

  if (Modern(files)) return WriteModernIndex(files, settings);
  FBPAGE_RETURN_IF_FAILED(WritePageLine(files.index, Place::kWriteIndexClosing, ShortText(kBodyEndLine)));
  return FinishPage(files.index);
}

// The configuration beside the program opened, and the title shown before.
Failure OpenConfig(RunFiles& files, const ShortText& programDirectory, bool& opened) {
  FBPAGE_RETURN_IF_FAILED(ShowLine(ShortText(kTitleText)));
  files.configPath = ConfigFilePath(programDirectory);
  // Without a known program directory the configuration beside the program
  // cannot be found; the current directory is never searched instead.
  opened = !programDirectory.empty() && OpenTextForReading(files.configPath.view(), files.config).ok();
  if (!opened) return ShowLine(ShortText(kConfigMissingText));
  return {};
}

// True when another run holds the configuration: this one then says so and
// writes nothing. A file system that cannot lock at all leaves the run as
// it was before there was a lock.
bool AnotherRunHolds(const RunFiles& files) {
  bool held = false;
  (void)platform::LockForTheRun(files.config.file, held);
  return held;
}

}  // namespace

int RunMain(const ShortText& programDirectory, std::chrono::milliseconds lockRetry) {
  RunFiles files;
  files.lockRetry = lockRetry;
  bool opened = false;
  if (const Failure failure = OpenConfig(files, programDirectory, opened); failure.failed() || !opened) {
    return failure.failed() ? failure.status.error : platform::kConfigMissing;
  }
  if (AnotherRunHolds(files)) {
    const Failure shown = ShowLine(ShortText(kAnotherRunText));
    if (!shown.failed()) {
      platform::WriteStandardError("fbpage: cannot lock " + std::string(files.configPath.view()) + ": " +
                                   std::string(kAnotherRunText) + "\n");
    }
    platform::CloseQuietly(files.config.file);
    return platform::kAnotherRun;
  }
  bool badSettings = false;
  if (const Failure failure = LoadSettings(files.configPath.view(), files.settings, badSettings);
      failure.failed() || badSettings) {
    if (failure.failed() && !failure.interrupted()) platform::ReportFailure(failure);
    platform::CloseQuietly(files.config.file);
    return failure.failed() ? failure.status.error : platform::kBadSettings;
  }
  const Failure failure = Run(files);
  if (failure.failed() && !failure.interrupted()) platform::ReportFailure(failure);
  if (failure.failed()) DropPage(files.index);
  // The lock goes with the configuration's close, once nothing is left to do.
  platform::CloseQuietly(files.config.file);
  return failure.failed() ? failure.status.error : platform::kCompleteRun;
}

}  // namespace fbpage
