// A current-format area of any bytes: .shd, .sid and .sdt, read entry by
// entry to the end or the first damage, each entry made into a page's.
#include <cstdio>

#include "filebase/smb/smb_area.h"
#include "filebase/smb/smb_page_entry.h"
#include "filebase/smb/smb_text.h"
#include "fuzz_input.h"

using namespace fbpage;

namespace {

// True for the places where damaged contents may end the reading. A failure anywhere else, such as
// at an open or a close, does not count as damage.
bool IsDamagePlace(platform::Place place) {
  using enum platform::Place;
  return place == kReadBaseHeader || place == kFindFileHeader || place == kReadFileHeader ||
         place == kReadHeaderFields || place == kReadDataField;
}

}  // namespace

// Splits the input into the three files, then follows one area from open to close. Each entry's
// text is split into lines twice, once as read and once in page form, and the two must agree.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputBytes input(data, size);
  const std::size_t headersSize = input.Byte() | std::size_t{input.Byte()} << 8;
  const std::size_t indexSize = input.Byte() | std::size_t{input.Byte()} << 8;
  const std::string base = fuzz::ScratchDirectory() + "/AREA";
  fuzz::WriteWholeFile(base + ".shd", input.Take(headersSize));
  // Kept as a view of the input, since its length bounds the number of entries after the loop.
  const std::string_view index = input.Take(indexSize);
  fuzz::WriteWholeFile(base + ".sid", index);
  fuzz::WriteWholeFile(base + ".sdt", input.Rest());

  static smb::Area area;  // its buffers are reused, as from area to area in a run
  platform::Failure failure = smb::OpenArea(base, area);
  std::size_t entries = 0;
  bool done = false;
  // A failed open skips the loop and meets the same checks as a failed read.
  while (!failure.failed()) {
    smb::Entry entry;
    failure = smb::ReadEntry(area, entry, done);
    // When `done` is set there is no entry to check or count.
    if (failure.failed() || done) break;
    ++entries;
    FBPAGE_FUZZ_CHECK(entry.fileName.find('\0') == std::string_view::npos);
    FBPAGE_FUZZ_CHECK(entry.description.find('\0') == std::string_view::npos);
    FBPAGE_FUZZ_CHECK(entry.size < (std::uint64_t{1} << 48));
    FBPAGE_FUZZ_CHECK(entry.extendedText.size() <= smb::kExtendedTextMax);
    FBPAGE_FUZZ_CHECK(entry.extendedText.find('\0') == std::string_view::npos);
    std::string_view rest = entry.extendedText;
    std::string_view line;
    std::size_t lineBytes = 0, lines = 0;
    while (smb::TakeLine(rest, line)) {
      FBPAGE_FUZZ_CHECK(line.size() <= smb::kLineMax);
      FBPAGE_FUZZ_CHECK(line.find_first_of("\r\n") == std::string_view::npos);
      lineBytes += line.size();
      ++lines;
    }
    // Splitting may drop line ends but must not repeat or add text.
    FBPAGE_FUZZ_CHECK(lineBytes <= entry.extendedText.size());

    static smb::PackedLines packed;  // reused, as from file to file in a run
    PageEntry page;
    smb::ToPageEntry(entry, packed, page);
    FBPAGE_FUZZ_CHECK(page.extended.packed.size() <= smb::kPackedLinesMax);
    FBPAGE_FUZZ_CHECK(page.extended.empty() == entry.extendedText.empty());
    std::size_t pageLines = 0;
    // Counts on a copy, as TakeLine uses up the lines it is given.
    for (ExtendedLines taken = page.extended; TakeLine(taken, line);) ++pageLines;
    // The page form must neither lose nor add a line, blank ones included.
    FBPAGE_FUZZ_CHECK(pageLines == lines);
  }
  // The division rounds down, so a partial record at the index's end allows no further entry.
  FBPAGE_FUZZ_CHECK(entries <= index.size() / smb::IndexLayout::kSize);
  if (failure.failed()) {
    FBPAGE_FUZZ_CHECK(failure.status.error == platform::kShortRead);
    FBPAGE_FUZZ_CHECK(IsDamagePlace(failure.place));
    FBPAGE_FUZZ_CHECK(!failure.reason.empty());
    // The failure is already the result, so this close reports nothing; the static area still has
    // to be released before the next input opens it again.
    smb::CloseAreaQuietly(area);
  } else {
    FBPAGE_FUZZ_CHECK(!smb::CloseArea(area).failed());
  }
  return 0;
}
