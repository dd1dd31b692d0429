#include "text/text_file.h"

#include <cstring>

#include "platform/console.h"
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
char NextByte(const TextReader& reader) { return reader.buffer[reader.start]; }

IoStatus Flush(TextWriter& writer) {
  const IoStatus status = platform::WriteAll(writer.pending.file, writer.buffer, writer.used);
  writer.used = 0;
  return status;
}

IoStatus Put(TextWriter& writer, std::string_view bytes) {
  if (writer.used + bytes.size() > kWriteBufferSize) {
    const IoStatus status = Flush(writer);
    if (!status.ok()) return status;
  }
  std::memcpy(writer.buffer + writer.used, bytes.data(), bytes.size());
  writer.used += bytes.size();
  return {};
}

}  // namespace

IoStatus OpenTextForReading(std::string_view name, TextReader& reader) {
  reader.start = reader.end = 0;
  reader.physicalEnd = false;
  return platform::OpenForReading(name, reader.file);
}

IoStatus ReadTextLine(TextReader& reader, ShortText& line, bool endAtNul) {
  line = ShortText();
  bool stored = true;  // still within the bytes that are kept
  for (;;) {
    IoStatus status = Fill(reader);
    if (!status.ok()) return status;
    if (!HasByte(reader)) return {};
    const char c = NextByte(reader);
    if (c == kCtrlZ) return {};
    ++reader.start;
    if (c == kLf) return {};
    if (c == kCr) {
      status = Fill(reader);
      if (!status.ok()) return status;
      if (HasByte(reader) && NextByte(reader) == kLf) ++reader.start;
      return {};
    }
    if (stored) {
      line.Append(c);
      if (endAtNul && c == kNul) return {};
      stored = !line.Full();
    }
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
  const IoStatus status = Put(writer, line.view());
  if (!status.ok()) return status;
  return Put(writer, std::string_view(kLineEnd, sizeof kLineEnd));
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
