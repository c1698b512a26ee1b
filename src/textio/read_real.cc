// ReadReal: a token of at most 64 bytes, taken byte by byte after the blanks.
#include "runtime/io_status.h"
#include "textio/real_io.h"
#include "textio/text_input.h"
#include "textio/text_stream.h"
#include "textio/text_to_extended.h"

namespace nejvetsi::textio {
namespace {

// A longer run of non-blank bytes is split: the rest starts the next token.
constexpr size_t kMaxTokenLength = 64;

}  // namespace

Extended ReadReal(TextStream& stream) {
  // End of input before a token reads as +0 and is no error of its own.
  if (SkipBlanks(stream)) return Extended();

  uint8_t token[kMaxTokenLength];
  size_t length = 0;
  while (length < kMaxTokenLength) {
    const NextByteResult next = NextByte(stream);
    if (next.end_of_input) break;
    if (IsBlank(next.byte)) {
      // The blank stays for whoever reads next (the line end for SkipLine).
      UnreadByte(stream);
      break;
    }
    token[length++] = next.byte;
  }

  const TextToExtendedResult result = TextToExtended(token, length);
  if (!result.valid) runtime::IoStatus = runtime::kIoInvalidNumericInput;
  return result.value;
}

}  // namespace nejvetsi::textio
