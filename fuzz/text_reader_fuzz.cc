// A text file of any bytes read line by line.
#include <cstdio>

#include "fuzz_input.h"
#include "text/text_file.h"

using namespace fbpage;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputBytes input(data, size);
  const std::string path = fuzz::ScratchDirectory() + "/text";
  fuzz::WriteWholeFile(path, input.Rest());

  TextReader reader;
  FBPAGE_FUZZ_CHECK(OpenTextForReading(path, reader).ok());
  // Each line but the last takes at least one byte, so there are at most as
  // many lines as bytes before the end test holds.
  std::size_t lines = 0;
  for (bool atEnd = false;; ++lines) {
    FBPAGE_FUZZ_CHECK(AtTextEnd(reader, atEnd).ok());
    if (atEnd) break;
    FBPAGE_FUZZ_CHECK(lines <= input.Rest().size());
    ShortText line;
    FBPAGE_FUZZ_CHECK(ReadTextLine(reader, line).ok());
    FBPAGE_FUZZ_CHECK(line.size() <= ShortText::kCapacity);
    FBPAGE_FUZZ_CHECK(line.view().find('\r') == std::string_view::npos);
    FBPAGE_FUZZ_CHECK(line.view().find('\x1A') == std::string_view::npos);
  }
  // At the end every read gives an empty line.
  ShortText after;
  FBPAGE_FUZZ_CHECK(ReadTextLine(reader, after).ok());
  FBPAGE_FUZZ_CHECK(after.size() == 0);
  FBPAGE_FUZZ_CHECK(CloseText(reader).ok());
  return 0;
}
