// An .exb of any bytes and any data offset: one extended description.
#include <cstdio>

#include "filebase/legacy/extended_description.h"
#include "fuzz_input.h"

using namespace fbpage;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputBytes input(data, size);
  // Offsets that reach the first few blocks, and now and then far beyond.
  std::uint32_t dataOffset = input.Byte();
  const std::uint8_t high = input.Byte();
  dataOffset |= (high & 0x80) != 0 ? std::uint32_t{high} << 16 : static_cast<std::uint32_t>(high & 0x07) << 8;
  const std::string base = fuzz::ScratchDirectory() + "/AREA";
  fuzz::WriteWholeFile(base + ".exb", input.Rest());

  static ExtendedDescription description;  // reused, as in a run
  ExtendedFile exb;
  exb.name = platform::ResolveName(base + ".exb");
  const Failure failure = ReadExtendedDescription(exb, dataOffset, description);
  FBPAGE_FUZZ_CHECK(!failure.failed());
  FBPAGE_FUZZ_CHECK(!CloseExtendedFile(exb).failed());
  FBPAGE_FUZZ_CHECK(description.lineCount >= 1 && description.lineCount <= kExtendedMaxLines);
  std::size_t lines = 0;
  ExtendedLines packed = LinesOf(description);
  for (std::string_view line; TakeLine(packed, line); ++lines) {
    FBPAGE_FUZZ_CHECK(line.find('\0') == std::string_view::npos);
    FBPAGE_FUZZ_CHECK(line.find('\r') == std::string_view::npos);
    // Display codes leave no Ctrl-A or ESC behind.
    FBPAGE_FUZZ_CHECK(line.find_first_of("\x01\x1b") == std::string_view::npos);
  }
  FBPAGE_FUZZ_CHECK(lines == description.lineCount);
  return 0;
}
