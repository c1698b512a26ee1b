// The console text streams ConsoleIn, ConsoleOut and ConsoleErr: buffered byte
// streams over the standard handles, opened on first use.
//
// No operation here raises. A failure overwrites runtime::IoStatus and the
// operation carries on as far as it can; every statement of the program ends
// with CheckIo, which turns a pending code into an exception. The byte
// operations allocate nothing.
#ifndef NEJVETSI_TEXTIO_TEXT_STREAM_H_
#define NEJVETSI_TEXTIO_TEXT_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/console_io.h"

namespace nejvetsi::textio {

inline constexpr uint32_t kTextBufferSize = 128;
inline constexpr uint8_t kEndOfInputMark = 0x1A;  // ^Z

enum class StreamMode : uint8_t { kClosed, kInput, kOutput };

struct TextStream {
  int32_t std_handle_id;  // platform::kStdInputHandle, ...
  StreamMode mode = StreamMode::kClosed;
  bool flush_writes_through = false;  // decided at opening: a character device
  platform::Handle handle = platform::kInvalidHandle;
  uint32_t position = 0;  // input: next byte to take; output: bytes waiting
  uint32_t end = 0;       // input only: bytes the buffer holds
  uint8_t buffer[kTextBufferSize] = {};
};

extern TextStream ConsoleIn;
extern TextStream ConsoleOut;
extern TextStream ConsoleErr;

// The system ANSI code page, read once at start-up; output text is converted
// to it.
extern uint32_t TextCodePage;

// Start-up: all three streams closed with empty buffers.
void MarkConsoleStreamsClosed();

// Output. The write operations return the stream they were given.
TextStream& WriteText(TextStream& stream, std::u16string_view text);
TextStream& WriteChar(TextStream& stream, char16_t character);
TextStream& EndLine(TextStream& stream);
void FlushText(TextStream& stream);
void ForceFlush(TextStream& stream);
void PutBytes(TextStream& stream, const uint8_t* bytes, size_t count);
void PadSpaces(TextStream& stream, int32_t count);

// Input.

// A blank: a control character or the space. SkipBlanks passes blanks, and a
// blank ends a number's token.
constexpr bool IsBlank(uint8_t byte) { return byte <= 0x20; }

struct NextByteResult {
  uint8_t byte;  // 0x1A at the end of input
  bool end_of_input;
};
namespace internal {
NextByteResult NextByteFromSystem(TextStream& stream);
}  // namespace internal

// The next byte, and the end of input as a ^Z that stays. Inline for the
// usual case, a byte waiting in an open stream's buffer; the rest (opening,
// refilling, the end) is NextByteFromSystem's.
inline NextByteResult NextByte(TextStream& stream) {
  if (stream.mode == StreamMode::kInput && stream.position < stream.end) {
    const uint8_t byte = stream.buffer[stream.position];
    if (byte != kEndOfInputMark) {
      ++stream.position;
      return {byte, false};
    }
  }
  return internal::NextByteFromSystem(stream);
}
void UnreadByte(TextStream& stream);
bool SkipBlanks(TextStream& stream);  // true at the end of input
void SkipLine(TextStream& stream);

// Shut-down.
void CloseText(TextStream& stream);

}  // namespace nejvetsi::textio

#endif  // NEJVETSI_TEXTIO_TEXT_STREAM_H_
