// Text output: UTF-16 text as bytes of the text code page, and line ends.
#include "platform/code_page.h"
#include "runtime/line_end.h"
#include "textio/output_buffer.h"
#include "textio/stream_opening.h"
#include "textio/text_stream.h"

namespace nejvetsi::textio {
namespace {

// Texts are converted through a fixed buffer, in pieces of whole characters;
// every code page in use is stateless, so the pieces give the same bytes as
// the text converted at once.
constexpr size_t kPieceUnits = 128;

}  // namespace

TextStream& WriteText(TextStream& stream, std::u16string_view text) {
  // An empty text writes nothing but still opens the stream.
  if (text.empty()) {
    AppendBytes(stream, nullptr, 0);
    return stream;
  }
  // The usual text goes straight into the buffer of an open stream: when
  // even its longest conversion leaves room, it cannot fill the buffer, so
  // nothing is handed to the system, as with AppendBytes.
  if (stream.mode != StreamMode::kOutput && !EnsureOutput(stream)) {
    return stream;
  }
  const size_t free = kTextBufferSize - stream.position;
  if (text.size() < free / platform::kMaxBytesPerUtf16Unit) {
    stream.position += static_cast<uint32_t>(platform::WideToCodePage(
        TextCodePage, text.data(), text.size(), stream.buffer + stream.position,
        text.size() * platform::kMaxBytesPerUtf16Unit));
    return stream;
  }
  uint8_t bytes[kPieceUnits * platform::kMaxBytesPerUtf16Unit];
  while (!text.empty()) {
    size_t units = text.size() < kPieceUnits ? text.size() : kPieceUnits;
    // A surrogate pair stays in one piece.
    if (units < text.size() && platform::IsHighSurrogate(text[units - 1])) {
      --units;
    }
    const size_t count = platform::WideToCodePage(TextCodePage, text.data(),
                                                  units, bytes, sizeof bytes);
    // After a failure the rest of the text is dropped, as one PutBytes of
    // the whole text would drop it.
    if (!AppendBytes(stream, bytes, count)) break;
    text.remove_prefix(units);
  }
  return stream;
}

TextStream& WriteChar(TextStream& stream, char16_t character) {
  return WriteText(stream, std::u16string_view(&character, 1));
}

TextStream& EndLine(TextStream& stream) {
  PutBytes(stream, runtime::kLineEnd, sizeof runtime::kLineEnd);
  FlushText(stream);
  return stream;
}

}  // namespace nejvetsi::textio
