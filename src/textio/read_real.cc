// ReadReal: a token of at most 64 bytes after the blanks.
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
    // The bytes waiting in the buffer in one pass, as NextByte would take
    // them: up to a blank, which stays for whoever reads next (the line end
    // for SkipLine), or a ^Z, itself a blank here, which stays as NextByte
    // leaves it.
    if (stream.mode == StreamMode::kInput && stream.position < stream.end) {
      const uint8_t* const waiting = stream.buffer + stream.position;
      const size_t in_buffer = stream.end - stream.position;
      const size_t room = kMaxTokenLength - length;
      const size_t limit = in_buffer < room ? in_buffer : room;
      size_t taken = 0;
      while (taken < limit && !IsBlank(waiting[taken])) {
        token[length + taken] = waiting[taken];
        ++taken;
      }
      stream.position += static_cast<uint32_t>(taken);
      length += taken;
      if (taken < limit) break;
      continue;
    }
    // Opening, refilling and the end of input, byte by byte.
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
