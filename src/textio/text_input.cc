// Input: bytes as they come, the end of input, blanks and line ends.
#include "platform/console_io.h"
#include "runtime/io_status.h"
#include "textio/stream_opening.h"
#include "textio/text_stream.h"

namespace nejvetsi::textio {
namespace {

constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D;

constexpr NextByteResult kEndOfInput = {kEndOfInputMark, true};

// Refills an empty buffer with one ReadFile. False at the end of input. The
// end is made final by a ^Z put in the buffer as if it had been read; after
// any other failure the buffer stays empty, so the next call reads again.
bool Refill(TextStream& stream) {
  stream.position = 0;
  stream.end = 0;
  platform::ConsoleServices& console = platform::Console();
  uint32_t count = 0;
  if (console.ReadFile(stream.handle, stream.buffer, kTextBufferSize, &count)) {
    if (count > 0) {
      stream.end = count < kTextBufferSize ? count : kTextBufferSize;
      return true;
    }
  } else {
    const uint32_t code = console.GetLastError();
    if (code != platform::kErrorBrokenPipe) {
      runtime::IoStatus = static_cast<int32_t>(code);
      return false;
    }
  }
  stream.buffer[0] = kEndOfInputMark;
  stream.end = 1;
  return false;
}

}  // namespace

NextByteResult NextByte(TextStream& stream) {
  if (!EnsureInput(stream)) return kEndOfInput;
  if (stream.position >= stream.end && !Refill(stream)) return kEndOfInput;
  const uint8_t byte = stream.buffer[stream.position];
  // The ^Z stays where it is: every later call sees it again.
  if (byte == kEndOfInputMark) return kEndOfInput;
  ++stream.position;
  return {byte, false};
}

void UnreadByte(TextStream& stream) {
  if (stream.position > 0) --stream.position;
}

bool SkipBlanks(TextStream& stream) {
  for (;;) {
    const NextByteResult next = NextByte(stream);
    if (next.end_of_input) return true;
    if (!IsBlank(next.byte)) {
      UnreadByte(stream);
      return false;
    }
  }
}

void SkipLine(TextStream& stream) {
  for (;;) {
    NextByteResult next = NextByte(stream);
    if (next.end_of_input || next.byte == kLineFeed) return;
    if (next.byte != kCarriageReturn) continue;
    next = NextByte(stream);
    if (next.end_of_input || next.byte == kLineFeed) return;
    UnreadByte(stream);
  }
}

}  // namespace nejvetsi::textio
