// A text file of any bytes read line by line, from a position the first
// bytes choose, with or without ending lines at a NUL.
#include <cstdio>

#include "fuzz_input.h"
#include "text/text_file.h"

using namespace fbpage;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputBytes input(data, size);
  const std::uint8_t mode = input.Byte();
  const bool endAtNul = (mode & 1) != 0;
  const std::uint64_t position = input.Byte() * ((mode & 2) != 0 ? 512u : 1u);
  const std::string path = fuzz::ScratchDirectory() + "/text";
  fuzz::WriteWholeFile(path, input.Rest());

  TextReader reader;
  FBPAGE_FUZZ_CHECK(OpenTextForReading(path, reader).ok());
  if ((mode & 4) != 0) SetHandlePosition(reader, position);
  // Each line but the last takes at least one byte, so there are at most as
  // many lines as bytes before the end test holds.
  std::size_t lines = 0;
  for (bool atEnd = false;; ++lines) {
    FBPAGE_FUZZ_CHECK(AtTextEnd(reader, atEnd).ok());
    if (atEnd) break;
    FBPAGE_FUZZ_CHECK(lines <= input.Rest().size());
    ShortText line;
    FBPAGE_FUZZ_CHECK(ReadTextLine(reader, line, endAtNul).ok());
    FBPAGE_FUZZ_CHECK(line.size() <= ShortText::kCapacity);
    const std::size_t nul = line.view().find('\0');
    if (endAtNul) FBPAGE_FUZZ_CHECK(nul == std::string_view::npos || nul + 1 == line.size());
    FBPAGE_FUZZ_CHECK(line.view().find('\r') == std::string_view::npos);
    FBPAGE_FUZZ_CHECK(line.view().find('\x1A') == std::string_view::npos);
  }
  // At the end every read gives an empty line.
  ShortText after;
  FBPAGE_FUZZ_CHECK(ReadTextLine(reader, after, endAtNul).ok());
  FBPAGE_FUZZ_CHECK(after.size() == 0);
  FBPAGE_FUZZ_CHECK(CloseText(reader).ok());
  return 0;
}
