#include "app/run_main.h"

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/area_run.h"
#include "app/check_report.h"
#include "app/console_output.h"
#include "app/page_file.h"
#include "app/settings_file.h"
#include "app/whats_new.h"
#include "config/run_settings.h"
#include "pages/index_page.h"
#include "pages/entry_columns.h"
#include "pages/modern_page.h"
#include "pages/page_lines.h"
#include "platform/exit_status.h"
#include "platform/failure.h"
#include "platform/process.h"
#include "platform/publish.h"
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
  std::string configPath;  // whole, as given or as found beside the program
  PageFile index;
  std::chrono::milliseconds lockRetry = platform::kLockRetryPeriod;
  platform::DirectoryNames names;  // of the file base directories, read once
  Settings settings;               // from fbpage.ini, read before anything is written
  // The modern index page is written after the areas, from what became of each.
  std::vector<AreaSummary> areas;
  bool check = false;              // see RunOptions
  bool quiet = false;
  Failure firstAreaFailure;        // of a check, which goes on after it
  platform::File lock;             // what the run lock is held on
  std::string working;             // the area being worked on, for a failed allocation
  // The newest page, the feed and the JSON listing, when the settings ask.
  WhatsNew whatsNew;
  bool whatsNewStarted = false;
};

bool Modern(const RunFiles& files) { return files.settings.layout == Layout::kModern; }

PageLook LookOf(const Settings& settings) { return {settings.language, settings.stylesheet}; }

// A line of a check's report, on standard output.
void Report(const RunFiles& files, const std::string& line) {
  if (files.check && !files.quiet) platform::WriteStandardOutput(line);
}

Failure ReadConfigLine(RunFiles& files, ShortText& line) {
  return Check(Place::kReadConfigLine, ReadTextLine(files.config, line), files.configPath);
}

Failure PeekConfigEnd(RunFiles& files, bool& atEnd) {
  return Check(Place::kPeekConfigEnd, AtTextEnd(files.config, atEnd), files.configPath);
}

// One area line: its console line, its link on the classic index page, its
// page; what became of it is kept for the modern index page.
Failure HandleArea(RunFiles& files, const RunSettings& settings, const AreaEntry& area) {
  FBPAGE_RETURN_IF_FAILED(ShowText(Compose(kProcessingText, area.areaCode.view())));
  AreaLook look{{area.urlPrefix, files.settings.layout}, LookOf(files.settings), std::string(settings.indexPageName.view())};
  look.entry.columns = &files.settings.columns;
  look.entry.dateFormat = files.settings.dateFormat;
  look.order = OrderFor(files.settings, area.areaCode.view());
  if (files.whatsNewStarted) {
    FBPAGE_RETURN_IF_FAILED(BeginArea(files.whatsNew, area));
    look.whatsNew = &files.whatsNew;
  }
  ShortText title = area.areaTitle;
  if (Modern(files)) {
    // A page's title and heading must not be empty: the area's code stands in.
    if (title.empty()) title = area.areaCode;
  } else {
    FBPAGE_RETURN_IF_FAILED(Check(Place::kWriteIndexLink, PutComposedLine(files.index, [&](char* space) {
                                    return ComposeIndexLinkLine(space, area.pageName, area.areaTitle);
                                  }), files.index.path));
  }
  const std::string basePath = ComposePath(settings.fileBaseDir.view(), area.areaCode.view());
  files.working = basePath;
  AreaOutcome outcome;
  const Failure failure = BuildAreaPage(basePath, title, look, ComposePath(settings.outputDir.view(), area.pageName.view()),
                                        files.names, outcome, files.lockRetry);
  // A check reports the area's failure and goes on, so that one check shows
  // every area's problem; a run ends.
  if (files.check && failure.failed() && !failure.interrupted()) {
    platform::WriteErrorLine(platform::Severity::kError, platform::ReasonLine(failure));
    Report(files, FailedAreaLine(area.areaCode.view(), failure));
    if (!files.firstAreaFailure.failed()) files.firstAreaFailure = failure;
    return {};
  }
  FBPAGE_RETURN_IF_FAILED(failure);
  if (files.whatsNewStarted) FBPAGE_RETURN_IF_FAILED(EndArea(files.whatsNew, !outcome.written));
  // A missing area is no failure, but standard error says which and where,
  // so that a mistyped code does not go unseen under a timer.
  if (!outcome.written) {
    platform::WriteErrorLine(platform::Severity::kWarning, "fbpage: area " + std::string(area.areaCode.view()) +
                                                               ": no file base at " + basePath + "\n");
  }
  Report(files, CheckedAreaLine(area.areaCode.view(), outcome));
  if (Modern(files)) {
    files.areas.push_back({std::string(area.pageName.view()), std::string(title.view()), outcome.written,
                           outcome.totals,
                           outcome.newestUpload == 0 ? std::string()
                                                     : DateText(files.settings.dateFormat, outcome.newestUpload)});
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
      Check(Place::kReadConfigHeader, ReadRunSettings(files.config, settings), files.configPath));

  if (!Modern(files)) {
    FBPAGE_RETURN_IF_FAILED(CreatePage(
        files.index, ComposePath(settings.outputDir.view(), settings.indexPageName.view()), kIndexPagePlaces));
    FBPAGE_RETURN_IF_FAILED(WritePageLine(files.index, Place::kWriteIndexHeading, ShortText(kIndexTitleLine)));
    FBPAGE_RETURN_IF_FAILED(WritePageLine(files.index, Place::kWriteIndexHeading, ShortText(kIndexHeadingLine)));
  }

  if (WantsWhatsNew(files.settings)) {
    FBPAGE_RETURN_IF_FAILED(StartWhatsNew(files.whatsNew, files.settings, std::string(settings.outputDir.view()),
                                          std::string(settings.indexPageName.view()), platform::SecondsSinceEpoch()));
    files.whatsNewStarted = true;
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

  // The newest page, the feed and the listing are published before the
  // index page, which is published last as always.
  if (files.whatsNewStarted) FBPAGE_RETURN_IF_FAILED(FinishWhatsNew(files.whatsNew));
  if (Modern(files)) return WriteModernIndex(files, settings);
  FBPAGE_RETURN_IF_FAILED(WritePageLine(files.index, Place::kWriteIndexClosing, ShortText(kBodyEndLine)));
  return FinishPage(files.index);
}

// The configuration opened, and the title shown before. One that does not
// open is said on the console as always, and on standard error with its
// path and the reason.
Failure OpenConfig(RunFiles& files, bool& opened) {
  FBPAGE_RETURN_IF_FAILED(ShowLine(ShortText(kTitleText)));
  // Without a known program directory no default configuration can be
  // found; the current directory is never searched instead.
  if (files.configPath.empty()) {
    opened = false;
    FBPAGE_RETURN_IF_FAILED(ShowLine(ShortText(kConfigMissingText)));
    platform::WriteErrorLine(platform::Severity::kError,
                             "fbpage: cannot find the configuration: the program's directory is unknown\n");
    return {};
  }
  const IoStatus status = OpenTextForReading(files.configPath, files.config);
  opened = status.ok();
  if (opened) return {};
  FBPAGE_RETURN_IF_FAILED(ShowLine(ShortText(kConfigMissingText)));
  platform::WriteErrorLine(platform::Severity::kError, platform::OpenFailureLine(status, files.configPath));
  return {};
}

// True when another run holds the configuration: this one then says so and
// writes nothing. A file system that cannot lock at all leaves the run as
// it was before there was a lock.
bool AnotherRunHolds(RunFiles& files) {
  bool held = false;
  (void)platform::LockForTheRun(files.configPath, files.config.file, files.lock, held);
  return held;
}

void CloseInputs(RunFiles& files) {
  platform::CloseQuietly(files.config.file);
  platform::CloseQuietly(files.lock);
}

// The failure that ends a run: its run-time error line and reason line. A
// check has no console, so its reason line alone says it.
void ReportEnd(const RunFiles& files, const Failure& failure) {
  if (!failure.failed() || failure.interrupted()) return;
  if (files.check) {
    platform::WriteErrorLine(platform::Severity::kError, platform::ReasonLine(failure));
  } else {
    platform::ReportFailure(failure);
  }
}

// The exit status of a run that got past its lock, and its failure reported.
int RunAndReport(RunFiles& files) {
  const Failure failure = Run(files);
  ReportEnd(files, failure);
  if (failure.failed()) {
    DropPage(files.index);
    DropWhatsNew(files.whatsNew);
    return failure.status.error;
  }
  return files.firstAreaFailure.failed() ? files.firstAreaFailure.status.error : platform::kCompleteRun;
}

int RunToStatus(RunFiles& files) {
  bool opened = false;
  if (const Failure failure = OpenConfig(files, opened); failure.failed() || !opened) {
    return failure.failed() ? failure.status.error : platform::kConfigMissing;
  }
  // A check writes nothing, so it takes no lock: it never keeps a run from
  // publishing.
  if (!files.check && AnotherRunHolds(files)) {
    const Failure shown = ShowLine(ShortText(kAnotherRunText));
    if (!shown.failed()) {
      platform::WriteErrorLine(platform::Severity::kError, "fbpage: cannot lock " + files.configPath + ": " +
                                                               std::string(kAnotherRunText) + "\n");
    }
    CloseInputs(files);
    return platform::kAnotherRun;
  }
  bool badSettings = false;
  if (const Failure failure = LoadSettings(files.configPath, files.settings, badSettings);
      failure.failed() || badSettings) {
    ReportEnd(files, failure);
    CloseInputs(files);
    return failure.failed() ? failure.status.error : platform::kBadSettings;
  }
  const int status = RunAndReport(files);
  // The lock goes with the inputs' close, once nothing is left to do.
  CloseInputs(files);
  return status;
}

}  // namespace

int RunMain(const RunOptions& options) {
  RunFiles files;
  files.configPath = options.configPath;
  files.lockRetry = options.lockRetry;
  files.check = options.check;
  files.quiet = options.quiet;
  try {
    const int status = RunToStatus(files);
    Report(files, CheckEndLine(status));
    return status;
  } catch (const std::bad_alloc&) {
    // The steps unwound have given back what they held; every page not yet
    // published goes, as under any failure.
    platform::DiscardAllPending();
    platform::ReportOutOfMemory(Place::kAllocateMemory, files.working.empty() ? files.configPath : files.working);
    CloseInputs(files);
    return platform::kOutOfMemory;
  }
}

}  // namespace fbpage
