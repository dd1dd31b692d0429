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

}  // namespace fbpage
