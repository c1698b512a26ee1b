// Input on a text stream: bytes as they come, the end of input, blanks and
// line ends. A line ends at LF; ^Z, a read of no bytes and a broken pipe end
// the input for good.
#ifndef NEJVETSI_TEXTIO_TEXT_INPUT_H_
#define NEJVETSI_TEXTIO_TEXT_INPUT_H_

#include <cstdint>

#include "textio/text_stream.h"

namespace nejvetsi::textio {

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

// Steps back over the byte the last NextByte yielded; only right after a
// NextByte that yielded one.
void UnreadByte(TextStream& stream);

// Consumes blanks up to the first byte above 0x20; true at the end of input.
bool SkipBlanks(TextStream& stream);

// Consumes input through the next LF, or up to the end of input.
void SkipLine(TextStream& stream);

}  // namespace nejvetsi::textio

#endif  // NEJVETSI_TEXTIO_TEXT_INPUT_H_
