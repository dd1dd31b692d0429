/*
 * Puts the area functions of smb behind the same Open, Next, LookAgain and Close calls a page
 * uses. Next closes the area itself after the last file, and `closed` and `changed` carry that
 * outcome to the later calls.
 */
#include "filebase/smb/current_reader.h"

namespace fbpage {

Failure Open(CurrentReader& reader, const std::string& basePath, std::chrono::milliseconds lockRetry,
             FileOrder order) {
  reader.closed = false;
  reader.changed = false;
  // Set before OpenArea, which sorts the index as its last step.
  reader.area.sortBy = order;
  return smb::OpenArea(basePath, reader.area, lockRetry);
}

Failure Next(CurrentReader& reader, PageEntry& page, bool& done) {
  FBPAGE_RETURN_IF_FAILED(smb::ReadEntry(reader.area, reader.entry, done));
  if (done) {
    FBPAGE_RETURN_IF_FAILED(smb::LookAgain(reader.area, reader.changed));
    // Set before the close is tried, so Close does not try again if it fails.
    reader.closed = true;
    return smb::CloseArea(reader.area);
  }
  smb::ToPageEntry(reader.entry, reader.lines, page);
  // 48 bits at most: always within the signed 64-bit form.
  page.bytes = static_cast<std::int64_t>(reader.entry.size);
  return {};
}

Failure LookAgain(CurrentReader& reader, bool& changed) {
  if (!reader.closed) FBPAGE_RETURN_IF_FAILED(smb::LookAgain(reader.area, reader.changed));
  if (reader.changed) changed = true;
  return {};
}

Failure Close(CurrentReader& reader) {
  if (reader.closed) return {};
  reader.closed = true;
  return smb::CloseArea(reader.area);
}

void CloseQuietly(CurrentReader& reader) { smb::CloseAreaQuietly(reader.area); }

}  // namespace fbpage
