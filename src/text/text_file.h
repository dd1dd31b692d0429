// Text files read and written line by line, and the console.
//
// Reading: a line ends at CR, LF or CR LF; at most 255 bytes of it are kept
// and the rest is skipped; a Ctrl-Z ends the text and is never consumed, so
// every later read gives an empty line; reading at the end gives an empty
// line and is no error. Writing: each line gets CR LF; bytes go out as they
// are. Both sides are buffered: no system call per line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/file.h"
#include "platform/publish.h"
#include "text/line_scan.h"
#include "text/short_text.h"

namespace fbpage {

using platform::IoStatus;

// One .exb block; large enough that a configuration takes a few reads.
inline constexpr std::size_t kReadBufferSize = 512;

struct TextReader {
  platform::File file;
  std::size_t start = 0;  // unread bytes are buffer[start, end)
  std::size_t end = 0;
  bool physicalEnd = false;  // no bytes are left in the file beyond the buffer
  // The slack past the bytes read lets a scan load whole groups; it is
  // cleared after each read so that nothing unset is ever loaded.
  char buffer[kReadBufferSize + kScanSlack];
};

IoStatus OpenTextForReading(std::string_view name, TextReader& reader);
IoStatus OpenTextForReading(platform::FileName& name, TextReader& reader);

// Reads one line.
IoStatus ReadTextLine(TextReader& reader, ShortText& line);

// Passes over `bytes` when the unread text begins with them. Meant for the
// start of a file, where the first read fills the buffer.
IoStatus SkipIfNext(TextReader& reader, std::string_view bytes);

// True when no byte is left or the next one is a Ctrl-Z.
IoStatus AtTextEnd(TextReader& reader, bool& atEnd);

IoStatus CloseText(TextReader& reader);

// A page goes out in whole chunks of this size, each at an offset that is a
// multiple of it, so no write begins or ends inside a page of the file.
inline constexpr std::size_t kWriteChunkSize = 32 * 1024;
// A line composed in place is given this much room (see BeginLine); what
// composes one says how much it needs, and the page asserts it fits.
inline constexpr std::size_t kLineRoom = 10 * 1024;
// A chunk, and room for a line begun just before the chunk is full.
inline constexpr std::size_t kWriteBufferSize = kWriteChunkSize + kLineRoom + 2;

// A text file being written: a temporary file that takes the final name
// only when complete (see platform/publish.h).
struct TextWriter {
  platform::PendingFile pending;
  std::size_t used = 0;
  char buffer[kWriteBufferSize];
};

IoStatus CreateTextForWriting(std::string_view finalName, TextWriter& writer);
IoStatus WriteTextLine(TextWriter& writer, const ShortText& line);

// Writes out the first chunk; what was buffered past it, less than a line's
// room, moves to the front.
IoStatus WriteChunk(TextWriter& writer);

// A line composed in place, straight into the buffer: BeginLine writes out
// a whole chunk when one is buffered, keeping the bytes past it, and gives
// where the line starts, with kLineRoom bytes and a line end free; the line
// is composed there, whole, and EndLine adds CR LF after its `length`
// bytes. WriteTextLine begins its lines the same way, so a chunk is written
// out at the first line begun with a chunk or more buffered. Every line
// passes here, so both are kept in line where they are used.
inline IoStatus BeginLine(TextWriter& writer, char*& bytes) {
  if (writer.used >= kWriteChunkSize) {
    const IoStatus status = WriteChunk(writer);
    if (!status.ok()) return status;
  }
  bytes = writer.buffer + writer.used;
  return {};
}

inline void EndLine(TextWriter& writer, std::size_t length) {
  writer.buffer[writer.used + length] = kCr;
  writer.buffer[writer.used + length + 1] = kLf;
  writer.used += length + 2;
}

// Bytes of whole lines composed elsewhere: they go out in the same chunks as
// lines begun here would, a chunk being written only once more bytes come.
IoStatus WriteLineBytes(TextWriter& writer, const char* bytes, std::size_t count);

// Where the next byte written will stand in the file.
inline std::uint64_t WrittenSoFar(const TextWriter& writer) { return writer.pending.written + writer.used; }

// A placeholder: the `count` bytes about to be written at `at` are filled in
// later by PatchText, and compared with the file this one would replace only
// then.
void DeferText(TextWriter& writer, std::uint64_t at, std::size_t count);
// Writes `count` bytes over those at `at`: in the buffer where they still
// are, in the file where they went out already.
IoStatus PatchText(TextWriter& writer, std::uint64_t at, const char* bytes, std::size_t count);

// Takes back every byte from `at` (at most WrittenSoFar) on, buffered or
// written out already; what follows is written from there. Bytes taken
// back once written out were compared already: a file that differed there
// counts as changed, whatever follows.
IoStatus RewindText(TextWriter& writer, std::uint64_t at);

// Writes out what is buffered and closes the file.
IoStatus CloseText(TextWriter& writer);
// Gives the closed file its final name.
IoStatus PublishText(TextWriter& writer, std::string_view finalName);
// Removes the unfinished file.
void DiscardText(TextWriter& writer);

// The console: shown at once, never buffered. A failure to show is not
// reported: there is nowhere to report it.
void WriteConsoleText(const ShortText& text);
void WriteConsoleLine(const ShortText& text);  // the text and CR LF

}  // namespace fbpage
