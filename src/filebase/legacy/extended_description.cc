#include "filebase/legacy/extended_description.h"

#include "text/characters.h"
#include "text/text_file.h"

namespace fbpage {
namespace {

using platform::Check;
using platform::FailureAt;
using platform::Place;

// The lines of one block. A status becomes a failure only when it is not
// ok: the success of every line costs no more than a test.
Failure ReadLines(TextReader& reader, const ShortText& name, ExtendedDescription& description) {
  description.lineCount = 0;
  for (;;) {
    ShortText& line = description.lines[description.lineCount++];
    if (const IoStatus status = ReadTextLine(reader, line, true); !status.ok()) {
      return FailureAt(Place::kReadExtendedLine, status, name.view());
    }
    // A NUL ends the line it stands in, as its last byte.
    if (!line.empty() && line.back() == kNul) {
      line.Truncate(line.size() - 1);
      return {};
    }
    if (description.lineCount == kExtendedMaxLines) return {};
    bool atEnd = false;
    if (const IoStatus status = AtTextEnd(reader, atEnd); !status.ok()) {
      return FailureAt(Place::kPeekExtendedEnd, status, name.view());
    }
    if (atEnd) return {};
  }
}

}  // namespace

Failure ReadExtendedDescription(const ShortText& basePath, std::uint32_t dataOffset,
                                ExtendedDescription& description) {
  const ShortText name = Compose(basePath.view(), ".exb");
  TextReader reader;
  if (Failure failure = Check(Place::kOpenExtendedFile, OpenTextForReading(name.view(), reader), name.view());
      failure.failed()) {
    return failure;
  }
  SetHandlePosition(reader, ExtendedBlockStart(dataOffset));
  if (Failure failure = ReadLines(reader, name, description); failure.failed()) {
    platform::CloseQuietly(reader.file);
    return failure;
  }
  return Check(Place::kCloseExtendedFile, CloseText(reader), name.view());
}

}  // namespace fbpage
