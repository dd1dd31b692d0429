/*
 * Composes the optional facts about a file in the order of the columns asked for: labelled bold
 * fields for the classic layout, one comma-separated span for the modern one. Both forms skip a
 * zero upload time and an empty uploader, but show a download count of 0. Escaped text is first
 * written to a stack buffer sized for its longest form, then appended.
 */
#include "pages/entry_columns.h"

#include "pages/html_escape.h"
#include "pages/page_lines.h"
#include "text/numbers.h"
#include "text/utc_time.h"

namespace fbpage {
namespace {

constexpr std::string_view kUploadedLabel = "     uploaded: <b>";
constexpr std::string_view kDownloadsLabel = "     downloads: <b>";
constexpr std::string_view kUploaderLabel = "     uploader: <b>";
constexpr std::string_view kFieldEnd = "</b>";

// Every field at its longest: a date, a grouped 32-bit count, an uploader's
// 255 bytes each in its longest escaped form.
static_assert(kUploadedLabel.size() + kDateTextMax + kDownloadsLabel.size() + 13 + kUploaderLabel.size() +
                  ShortText::kCapacity * kLongestForm + kPutSlack + 3 * kFieldEnd.size() <=
              kColumnsSpace);

}  // namespace

std::string DateText(std::string_view dateFormat, std::uint32_t time) {
  if (dateFormat.empty()) return IsoDate(time);
  return FormatUtcTime(dateFormat, time, kDateTextMax);
}

std::string ColumnsHtml(const std::vector<Column>& columns, std::string_view dateFormat, const PageEntry& entry) {
  std::string html;
  for (const Column column : columns) {
    switch (column) {
      case Column::kDate:
        if (entry.uploadTime == 0) break;
        html += kUploadedLabel;
        html += DateText(dateFormat, entry.uploadTime);
        html += kFieldEnd;
        break;
      case Column::kDownloads:
        html += kDownloadsLabel;
        // The largest count, 4,294,967,295, takes 13 bytes, the figure used in the assertion
        // above.
        html += GroupThousands(LongToText(entry.downloads)).view();
        html += kFieldEnd;
        break;
      case Column::kUploader: {
        if (entry.uploader.empty()) break;
        html += kUploaderLabel;
        char escaped[ShortText::kCapacity * kLongestForm + kPutSlack];
        html.append(escaped, PutHtmlEscaped(escaped, entry.uploader.view()));
        html += kFieldEnd;
        break;
      }
    }
  }
  return html;
}

std::string ModernColumnsHtml(const std::vector<Column>& columns, std::string_view dateFormat, const PageEntry& entry) {
  std::string facts;
  const auto add = [&facts](std::string_view label, std::string_view text, auto put) {
    // The string itself records whether a fact has been written: the first opens the span, later
    // ones add a comma. With no date, one download and the uploader Sysop, the span reads "1
    // download, by Sysop".
    facts += facts.empty() ? "<span class=\"facts\">" : ", ";
    facts += label;
    char escaped[kDateTextMax * kLongestForm + ShortText::kCapacity * kLongestForm + kPutSlack];
    facts.append(escaped, put(escaped, text));
  };
  for (const Column column : columns) {
    switch (column) {
      case Column::kDate:
        // The temporary date string lives until the call to add returns, so the view passed of it
        // stays valid. Its pattern is the sysop's text, hence a different conversion from the
        // other two fields.
        if (entry.uploadTime != 0) add("uploaded ", DateText(dateFormat, entry.uploadTime), PutSysopText);
        break;
      case Column::kDownloads: {
        const ShortText count = GroupThousands(LongToText(entry.downloads));
        add({}, Compose(count.view(), entry.downloads == 1 ? " download" : " downloads").view(), PutHtmlUtf8);
        break;
      }
      case Column::kUploader:
        if (!entry.uploader.empty()) add("by ", entry.uploader.view(), PutHtmlUtf8);
        break;
    }
  }
  // Closes the span only if a fact opened it, so a file with nothing to show gives an empty string
  // and no line.
  if (!facts.empty()) facts += "</span>";
  return facts;
}

}  // namespace fbpage
