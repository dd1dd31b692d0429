#include "filebase/legacy/extended_description.h"

#include "text/characters.h"
#include "text/text_file.h"

namespace fbpage {
namespace {

using platform::Check;
using platform::FailureAt;
using platform::Place;

// Appends a line to the packed lines of `description`.
void Pack(ExtendedDescription& description, const ShortText& line) {
  description.used += PackLine(description.packed + description.used, line.view());
}

// The lines of one block. A status becomes a failure only when it is not
// ok: the success of every line costs no more than a test.
Failure ReadLines(TextReader& reader, std::string_view name, ExtendedDescription& description) {
  description.lineCount = 0;
  description.used = 0;
  for (ShortText line;;) {
    ++description.lineCount;
    if (const IoStatus status = ReadTextLine(reader, line, true); !status.ok()) {
      return FailureAt(Place::kReadExtendedLine, status, name);
    }
    // A NUL ends the line it stands in, as its last byte.
    if (!line.empty() && line.back() == kNul) {
      line.Truncate(line.size() - 1);
      Pack(description, line);
      return {};
    }
    Pack(description, line);
    if (description.lineCount == kExtendedMaxLines) return {};
    bool atEnd = false;
    if (const IoStatus status = AtTextEnd(reader, atEnd); !status.ok()) {
      return FailureAt(Place::kPeekExtendedEnd, status, name);
    }
    if (atEnd) return {};
  }
}

}  // namespace

Failure ReadExtendedDescription(platform::FileName& exbName, std::uint32_t dataOffset,
                                ExtendedDescription& description) {
  TextReader reader;
  FBPAGE_RETURN_IF_FAILED(Check(Place::kOpenExtendedFile, OpenTextForReading(exbName, reader), exbName.asked));
  SetHandlePosition(reader, ExtendedBlockStart(dataOffset));
  if (Failure failure = ReadLines(reader, exbName.asked, description); failure.failed()) {
    platform::CloseQuietly(reader.file);
    return failure;
  }
  return Check(Place::kCloseExtendedFile, CloseText(reader), exbName.asked);
}

}  // namespace fbpage
