/*
 * Reads text line by line through one buffer and writes it through another, leaving the file work
 * to the platform functions. On the reading side Fill refills only a used-up buffer, and line
 * reads stop at Ctrl-Z without consuming it, so it acts as the end of the text. On the writing
 * side the buffer holds what follows the first `pending.written` bytes of the output, which is how
 * patches and rewinds find their place. CloseText flushes that remainder, so it has to come before
 * PublishText, which passes on only the pending file.
 */
#include "text/text_file.h"

#include <algorithm>
#include <cstring>

#include "platform/console.h"
#include "text/characters.h"

namespace fbpage {
namespace {

// An array, not a string literal, so sizeof is 2 and counts no closing NUL.
constexpr char kLineEnd[] = {kCr, kLf};

// Makes sure a byte is buffered unless the file is at its end.
IoStatus Fill(TextReader& reader) {
  if (reader.start < reader.end || reader.physicalEnd) return {};
  std::size_t got = 0;
  const IoStatus status = platform::ReadSome(reader.file, reader.buffer, kReadBufferSize, got);
  if (!status.ok()) return status;
  // LineRun loads whole groups and may look past `end`, so the buffer needs kScanSlack bytes
  // beyond kReadBufferSize.
  std::memset(reader.buffer + got, 0, kScanSlack);
  reader.start = 0;
  reader.end = got;
  // A read that falls short marks the end; a file that exactly fills the buffer takes one more
  // read, which gets 0 bytes.
  reader.physicalEnd = got < kReadBufferSize;
  return {};
}

bool HasByte(const TextReader& reader) { return reader.start < reader.end; }

char NextByte(const TextReader& reader) { return reader.buffer[reader.start]; }

// The common case of ReadTextLine, taken without a read: the byte that
// ends the line and the one after it are buffered, and the line fits. Gives
// false, having changed nothing, when any of that does not hold.
bool ReadBufferedLine(TextReader& reader, ShortText& line) {
  const char* from = reader.buffer + reader.start;
  const std::size_t buffered = reader.end - reader.start;
  const std::size_t run = LineRun(from, std::min(buffered, ShortText::kCapacity));
  // A run of 255 may have more text behind it, and a CR as the last buffered byte may have its LF
  // still unread; both go to the slow path. For "AB", CR, LF the run is 2 and 4 bytes are taken.
  if (run >= ShortText::kCapacity || run + 1 >= buffered) return false;
  const char c = from[run];
  std::size_t taken = run + 1;
  if (c == kCtrlZ) {
    taken = run;
  } else if (c == kCr && from[run + 1] == kLf) {
    taken = run + 2;
  }
  line.Assign(std::string_view(from, run));
  reader.start += taken;
  return true;
}

IoStatus Flush(TextWriter& writer) {
  const IoStatus status = platform::WritePending(writer.pending, writer.buffer, writer.used);
  writer.used = 0;
  return status;
}

}  // namespace

// Needs at least kWriteChunkSize bytes in use, or `used` would wrap around, and at most twice
// that, as memcpy allows no overlap. The chunk leaves the buffer even when writing it fails.
IoStatus WriteChunk(TextWriter& writer) {
  const IoStatus status = platform::WritePending(writer.pending, writer.buffer, kWriteChunkSize);
  writer.used -= kWriteChunkSize;
  std::memcpy(writer.buffer, writer.buffer + kWriteChunkSize, writer.used);
  return status;
}

// Copies bytes of any length piece by piece, adding no line end. Each BeginLine must leave some
// room free, or the loop would not advance.
IoStatus WriteLineBytes(TextWriter& writer, const char* bytes, std::size_t count) {
  while (count > 0) {
    char* space = nullptr;
    if (const IoStatus status = BeginLine(writer, space); !status.ok()) return status;
    const std::size_t taken = std::min(count, kWriteBufferSize - writer.used);
    std::memcpy(space, bytes, taken);
    writer.used += taken;
    bytes += taken;
    count -= taken;
  }
  return {};
}

void DeferText(TextWriter& writer, std::uint64_t at, std::size_t count) {
  platform::DeferComparing(writer.pending, at, count);
}

IoStatus PatchText(TextWriter& writer, std::uint64_t at, const char* bytes, std::size_t count) {
  const std::uint64_t written = writer.pending.written;
  // The patch may straddle the file and the buffer: with 1000 bytes written, 30 bytes at 990 put
  // 10 in the file and 20 at the buffer's start. The range must lie within what was already
  // written or buffered.
  const std::size_t inFile = at < written ? static_cast<std::size_t>(std::min<std::uint64_t>(count, written - at)) : 0;
  if (inFile > 0) {
    if (const IoStatus status = platform::PatchPending(writer.pending, at, bytes, inFile); !status.ok()) return status;
  } else {
    // Still buffered: compared as it goes out.
    platform::DeferComparing(writer.pending, 0, 0);
  }
  std::memcpy(writer.buffer + (at + inFile - written), bytes + inFile, count - inFile);
  return {};
}

IoStatus RewindText(TextWriter& writer, std::uint64_t at) {
  const std::uint64_t written = writer.pending.written;
  if (at >= written) {
    // The min keeps a position past the end from growing the text over bytes never filled in.
    writer.used = static_cast<std::size_t>(std::min<std::uint64_t>(at - written, writer.used));
    return {};
  }
  writer.used = 0;
  return platform::RewindPending(writer.pending, at);
}

IoStatus OpenTextForReading(std::string_view name, TextReader& reader) {
  platform::FileName resolved = platform::ResolveName(name);
  return OpenTextForReading(resolved, reader);
}

IoStatus OpenTextForReading(platform::FileName& name, TextReader& reader) {
  reader.start = reader.end = 0;
  reader.physicalEnd = false;
  return platform::OpenForReading(name, reader.file);
}

// At the end of the file this succeeds with whatever was gathered, perhaps nothing, so only
// AtTextEnd tells an empty line from no line.
IoStatus ReadTextLine(TextReader& reader, ShortText& line) {
  if (ReadBufferedLine(reader, line)) return {};
  line.Truncate(0);
  for (;;) {
    IoStatus status = Fill(reader);
    if (!status.ok()) return status;
    if (!HasByte(reader)) return {};
    // Take the buffered bytes up to the next one that ends the line, as many
    // at a time as can still be kept; once the line is full, skip them.
    const bool storing = !line.Full();
    const char* pending = reader.buffer + reader.start;
    std::size_t size = reader.end - reader.start;
    if (storing) size = std::min(size, ShortText::kCapacity - line.size());
    const std::size_t run = LineRun(pending, size);
    if (storing) line.Append(std::string_view(pending, run));
    reader.start += run;
    // No line end yet: either the buffer is used up or the line has just become full, and the next
    // round refills or starts skipping.
    if (run == size) continue;

    const char c = NextByte(reader);
    if (c == kCtrlZ) return {};
    ++reader.start;
    if (c == kCr) {
      // The LF of this pair may be the first byte of the next read.
      status = Fill(reader);
      if (!status.ok()) return status;
      if (HasByte(reader) && NextByte(reader) == kLf) ++reader.start;
    }
    return {};
  }
}

// Compares with the buffered bytes only, and skips nothing when fewer than `bytes` are left there.
IoStatus SkipIfNext(TextReader& reader, std::string_view bytes) {
  const IoStatus status = Fill(reader);
  if (!status.ok()) return status;
  const std::string_view buffered(reader.buffer + reader.start, reader.end - reader.start);
  if (buffered.starts_with(bytes)) reader.start += bytes.size();
  return {};
}

IoStatus AtTextEnd(TextReader& reader, bool& atEnd) {
  const IoStatus status = Fill(reader);
  if (!status.ok()) return status;
  atEnd = !HasByte(reader) || NextByte(reader) == kCtrlZ;
  return {};
}

IoStatus CloseText(TextReader& reader) { return platform::Close(reader.file); }

IoStatus CreateTextForWriting(std::string_view finalName, TextWriter& writer) {
  writer.used = 0;
  return platform::CreatePending(finalName, writer.pending);
}

IoStatus WriteTextLine(TextWriter& writer, const ShortText& line) {
  char* bytes = nullptr;
  const IoStatus status = BeginLine(writer, bytes);
  if (!status.ok()) return status;
  CopyShort(bytes, line.data(), line.size());
  EndLine(writer, line.size());
  return {};
}

IoStatus CloseText(TextWriter& writer) {
  const IoStatus flushed = Flush(writer);
  // Closed even after a failed flush, whose error is the one reported.
  const IoStatus closed = platform::Close(writer.pending.file);
  return flushed.ok() ? closed : flushed;
}

IoStatus PublishText(TextWriter& writer, std::string_view finalName) {
  return platform::PublishPending(writer.pending, finalName);
}

void DiscardText(TextWriter& writer) { platform::DiscardPending(writer.pending); }

void WriteConsoleText(const ShortText& text) { platform::WriteConsole(text.view()); }

void WriteConsoleLine(const ShortText& text) {
  char bytes[ShortText::kCapacity + sizeof kLineEnd];
  std::memcpy(bytes, text.data(), text.size());
  std::memcpy(bytes + text.size(), kLineEnd, sizeof kLineEnd);
  platform::WriteConsole(std::string_view(bytes, text.size() + sizeof kLineEnd));
}

}  // namespace fbpage
