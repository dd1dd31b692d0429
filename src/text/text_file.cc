#include "text/text_file.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/console.h"
#include "text/byte_groups.h"
#include "text/helpers.h"

namespace fbpage {
namespace {

constexpr char kLineEnd[] = {kCr, kLf};

// Makes sure a byte is buffered unless the file is at its end.
IoStatus Fill(TextReader& reader) {
  if (reader.start < reader.end || reader.physicalEnd) return {};
  std::size_t got = 0;
  const IoStatus status = platform::ReadSome(reader.file, reader.buffer, kReadBufferSize, got);
  if (!status.ok()) return status;
  reader.start = 0;
  reader.end = got;
  reader.physicalEnd = got < kReadBufferSize;
  return {};
}

bool HasByte(const TextReader& reader) { return reader.start < reader.end; }

bool EndsRun(char c, bool endAtNul) { return c == kCr || c == kLf || c == kCtrlZ || (endAtNul && c == kNul); }

// The count of leading bytes that do not end a line: all but CR, LF and
// Ctrl-Z, and NUL too when `endAtNul`. All four are control characters, so
// groups of bytes without one are passed at once.
std::size_t PlainRun(std::string_view bytes, bool endAtNul) {
  std::size_t n = 0;
#if defined(__SSE2__)
  // Where the processor compares sixteen bytes at once, runs of sixteen go
  // first: a byte is a control character when the smaller of it and 0x1F is
  // itself.
  const __m128i lastControl = _mm_set1_epi8(kSpace - 1);
  while (n + 16 <= bytes.size()) {
    const __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + n));
    const auto marks =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(group, lastControl), group)));
    if (marks == 0) {
      n += 16;
      continue;
    }
    n += static_cast<std::size_t>(std::countr_zero(marks));
    if (EndsRun(bytes[n], endAtNul)) return n;
    ++n;
  }
#endif
  while (n + kGroupSize <= bytes.size()) {
    const std::uint64_t marks = GroupMarksBelow(LoadGroup(bytes.data() + n), static_cast<unsigned char>(kSpace));
    if (marks == 0) {
      n += kGroupSize;
      continue;
    }
    // The first control character is exact: if it ends the line, so does
    // the run; other control characters are passed one at a time.
    n += FirstMarked(marks);
    if (EndsRun(bytes[n], endAtNul)) return n;
    ++n;
  }
  while (n < bytes.size() && !EndsRun(bytes[n], endAtNul)) ++n;
  return n;
}

char NextByte(const TextReader& reader) { return reader.buffer[reader.start]; }

IoStatus Flush(TextWriter& writer) {
  const IoStatus status = platform::WriteAll(writer.pending.file, writer.buffer, writer.used);
  writer.used = 0;
  return status;
}

}  // namespace

IoStatus OpenTextForReading(std::string_view name, TextReader& reader) {
  reader.start = reader.end = 0;
  reader.physicalEnd = false;
  return platform::OpenForReading(name, reader.file);
}

IoStatus ReadTextLine(TextReader& reader, ShortText& line, bool endAtNul) {
  line.Truncate(0);
  for (;;) {
    IoStatus status = Fill(reader);
    if (!status.ok()) return status;
    if (!HasByte(reader)) return {};
    // Take the buffered bytes up to the next one that ends the line, as many
    // at a time as can still be kept; once the line is full, skip them.
    const bool storing = !line.Full();
    std::string_view pending(reader.buffer + reader.start, reader.end - reader.start);
    if (storing) pending = pending.substr(0, ShortText::kCapacity - line.size());
    const std::size_t run = PlainRun(pending, storing && endAtNul);
    if (storing) line.Append(pending.substr(0, run));
    reader.start += run;
    if (run == pending.size()) continue;

    const char c = NextByte(reader);
    if (c == kCtrlZ) return {};
    ++reader.start;
    if (c == kNul) {
      line.Append(c);
      return {};
    }
    if (c == kCr) {
      status = Fill(reader);
      if (!status.ok()) return status;
      if (HasByte(reader) && NextByte(reader) == kLf) ++reader.start;
    }
    return {};
  }
}

IoStatus AtTextEnd(TextReader& reader, bool& atEnd) {
  const IoStatus status = Fill(reader);
  if (!status.ok()) return status;
  atEnd = !HasByte(reader) || NextByte(reader) == kCtrlZ;
  return {};
}

void SetHandlePosition(TextReader& reader, std::uint64_t position) {
  (void)platform::SetPosition(reader.file, position);
  reader.start = reader.end = 0;
  reader.physicalEnd = false;
}

IoStatus CloseText(TextReader& reader) { return platform::Close(reader.file); }

IoStatus CreateTextForWriting(std::string_view finalName, TextWriter& writer) {
  writer.used = 0;
  return platform::CreatePending(finalName, writer.pending);
}

IoStatus WriteTextLine(TextWriter& writer, const ShortText& line) {
  if (writer.used + line.size() + sizeof kLineEnd > kWriteBufferSize) {
    const IoStatus status = Flush(writer);
    if (!status.ok()) return status;
  }
  CopyShort(writer.buffer + writer.used, line.data(), line.size());
  std::memcpy(writer.buffer + writer.used + line.size(), kLineEnd, sizeof kLineEnd);
  writer.used += line.size() + sizeof kLineEnd;
  return {};
}

IoStatus CloseText(TextWriter& writer) {
  const IoStatus flushed = Flush(writer);
  const IoStatus closed = platform::Close(writer.pending.file);
  return flushed.ok() ? closed : flushed;
}

IoStatus PublishText(TextWriter& writer, std::string_view finalName) {
  return platform::PublishPending(writer.pending, finalName);
}

void DiscardText(TextWriter& writer) { platform::DiscardPending(writer.pending); }

void WriteText(Console, const ShortText& text) { platform::WriteConsole(text.view()); }

void WriteTextLine(Console, const ShortText& text) {
  char bytes[ShortText::kCapacity + sizeof kLineEnd];
  std::memcpy(bytes, text.data(), text.size());
  std::memcpy(bytes + text.size(), kLineEnd, sizeof kLineEnd);
  platform::WriteConsole(std::string_view(bytes, text.size() + sizeof kLineEnd));
}

}  // namespace fbpage
