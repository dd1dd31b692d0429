#include "app/run_main.h"

#include <optional>

#include "app/index_page.h"
#include "config/run_settings.h"
#include "pages/area_page.h"
#include "pages/page_lines.h"
#include "platform/failure.h"
#include "text/text_file.h"

namespace fbpage {
namespace {

using platform::Check;
using platform::Failure;
using platform::Place;

constexpr std::string_view kTitleText = "synchronet filebase -> www!";
constexpr std::string_view kConfigMissingText = "can't open the config file!";
constexpr std::string_view kProcessingText = "processing area: ";

struct RunFiles {
  TextReader config;
  ShortText configPath;
  TextWriter index;
  ShortText indexPath;
};

Failure WriteIndexLine(RunFiles& files, Place place, const ShortText& line) {
  return Check(place, WriteTextLine(files.index, line), files.indexPath.view());
}

Failure HandleArea(RunFiles& files, const RunSettings& settings, const AreaEntry& area) {
  WriteText(kConsole, Compose(kProcessingText, area.areaCode.view()));
  char* space = nullptr;
  const IoStatus status = BeginLine(files.index, space);
  if (status.ok()) EndLine(files.index, ComposeIndexLinkLine(space, area.pageName, area.areaTitle));
  if (Failure failure = Check(Place::kWriteIndexLink, status, files.indexPath.view()); failure.failed()) {
    return failure;
  }
  return BuildAreaPage(Compose(settings.fileBaseDir.view(), area.areaCode.view()), area.areaTitle, area.urlPrefix,
                       Compose(settings.outputDir.view(), area.pageName.view()));
}

// Everything after the configuration has opened.
Failure Run(RunFiles& files) {
  RunSettings settings;
  if (Failure failure = Check(Place::kReadConfigHeader, ReadRunSettings(files.config, settings),
                              files.configPath.view());
      failure.failed()) {
    return failure;
  }

  files.indexPath = Compose(settings.outputDir.view(), settings.indexPageName.view());
  if (Failure failure = Check(Place::kCreateIndexPage, CreateTextForWriting(files.indexPath.view(), files.index),
                              files.indexPath.view());
      failure.failed()) {
    return failure;
  }
  for (const std::string_view line : {kIndexTitleLine, kIndexHeadingLine}) {
    if (Failure failure = WriteIndexLine(files, Place::kWriteIndexHeading, ShortText(line)); failure.failed()) {
      return failure;
    }
  }

  // One line is always read after the header, then the end is tested.
  for (bool atEnd = false; !atEnd;) {
    ShortText line;
    if (Failure failure = Check(Place::kReadConfigLine, ReadTextLine(files.config, line), files.configPath.view());
        failure.failed()) {
      return failure;
    }
    if (const std::optional<AreaEntry> area = ParseAreaLine(line)) {
      if (Failure failure = HandleArea(files, settings, *area); failure.failed()) return failure;
    }
    if (Failure failure = Check(Place::kPeekConfigEnd, AtTextEnd(files.config, atEnd), files.configPath.view());
        failure.failed()) {
      return failure;
    }
  }

  if (Failure failure = WriteIndexLine(files, Place::kWriteIndexClosing, ShortText(kBodyEndLine));
      failure.failed()) {
    return failure;
  }
  if (Failure failure = Check(Place::kCloseIndexPage, CloseText(files.index), files.indexPath.view());
      failure.failed()) {
    return failure;
  }
  return Check(Place::kPublishIndexPage, PublishText(files.index, files.indexPath.view()), files.indexPath.view());
}

}  // namespace

int RunMain(const ShortText& programDirectory) {
  WriteTextLine(kConsole, ShortText(kTitleText));
  RunFiles files;
  files.configPath = Compose(programDirectory.view(), kConfigFileName);
  // Without a known program directory the configuration beside the program
  // cannot be found; the current directory is never searched instead.
  if (programDirectory.empty() || !OpenTextForReading(files.configPath.view(), files.config).ok()) {
    WriteTextLine(kConsole, ShortText(kConfigMissingText));
    return kConfigMissingStatus;
  }
  const Failure failure = Run(files);
  platform::CloseQuietly(files.config.file);
  if (!failure.failed()) return 0;
  platform::ReportFailure(failure);
  DiscardText(files.index);
  return failure.status.error;
}

}  // namespace fbpage
