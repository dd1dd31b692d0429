// An area's .ixb and .dat of any bytes, read entry by entry to the end of
// the index or the first short record.
#include <cstdio>

#include "filebase/legacy/file_entry.h"
#include "fuzz_input.h"

using namespace fbpage;

// Splits the input into an index and a data file, then takes the readers through their full order
// of calls: open, measure, read to the end, close. Damaged contents may end the reading early, but
// every other call must succeed.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputBytes input(data, size);
  // At most 255 + 256 * 15 = 4095 bytes, enough for 186 entries of 22 bytes.
  const std::size_t indexSize = input.Byte() + 256u * (input.Byte() & 0x0F);
  const std::string base = fuzz::ScratchDirectory() + "/AREA";
  fuzz::WriteWholeFile(base + ".ixb", input.Take(indexSize));
  fuzz::WriteWholeFile(base + ".dat", input.Rest());

  IndexFile index;
  DataFile data_;
  FBPAGE_FUZZ_CHECK(OpenIndexFile(base + ".ixb", index).ok());
  FBPAGE_FUZZ_CHECK(!MeasureIndexFile(index).failed());
  FBPAGE_FUZZ_CHECK(!OpenDataFile(base + ".dat", data_).failed());
  std::size_t entries = 0;
  // The end is tested before the first read, so an empty index gives no entries and no failure.
  while (!AtEnd(index)) {
    FileEntry entry;
    const Failure failure = ReadFileEntry(index, data_, entry);
    if (failure.failed()) {
      // Random bytes can cut a record short; a failure of another kind stops the fuzzer.
      FBPAGE_FUZZ_CHECK(failure.status.error == platform::kShortRead);
      break;
    }
    ++entries;
    // No entry may come from bytes the index does not have.
    FBPAGE_FUZZ_CHECK(entries * 22 <= index.size);
    FBPAGE_FUZZ_CHECK(entry.dataOffset < (1u << 24));
    FBPAGE_FUZZ_CHECK(entry.page.fileName.size() <= 12);
    FBPAGE_FUZZ_CHECK(entry.page.sizeText.size() <= 9 && entry.page.sizeText.view().find('\x03') == std::string_view::npos);
    FBPAGE_FUZZ_CHECK(entry.page.description.size() <= 58 &&
                      entry.page.description.view().find('\x03') == std::string_view::npos);
  }
  FBPAGE_FUZZ_CHECK(!CloseDataFile(data_).failed());
  FBPAGE_FUZZ_CHECK(!CloseIndexFile(index).failed());
  return 0;
}
