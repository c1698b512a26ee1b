// WriteReal: the formatted text and its padding handed over together.
#include <cstring>

#include "textio/format_real.h"
#include "textio/real_io.h"
#include "textio/text_output.h"
#include "textio/text_stream.h"

namespace nejvetsi::textio {
namespace {

// The text of length bytes at the buffer's start, narrower than width, with
// the spaces in front of it. The text and the spaces share the buffer: the
// text is moved right behind them. Out of line, so that the usual call,
// whose text is as wide as its width, saves no registers for it.
[[gnu::noinline]] void PutPadded(TextStream& stream, char* buffer,
                                 size_t length, int32_t width) {
  const size_t field = static_cast<size_t>(width) > kMaxRealTextLength
                           ? kMaxRealTextLength
                           : static_cast<size_t>(width);
  size_t padded = length;
  if (field > length) {
    std::memmove(buffer + (field - length), buffer, length);
    std::memset(buffer, ' ', field - length);
    padded = field;
  }
  // Spaces beyond the buffer go ahead of it; for widths up to 255 there are
  // none. padded <= 255, so the difference cannot overflow once width is
  // known to exceed it.
  const int32_t padded_width = static_cast<int32_t>(padded);
  if (width > padded_width) PadSpaces(stream, width - padded_width);
  PutBytes(stream, reinterpret_cast<const uint8_t*>(buffer), padded);
}

}  // namespace

TextStream& WriteReal(TextStream& stream, Extended value, int32_t width,
                      int32_t decimals) {
  char buffer[kMaxRealTextLength];
  const size_t length = FormatReal(value, width, decimals, buffer);
  // A text at least as wide as the width goes as it is.
  if (width <= static_cast<int32_t>(length)) {
    PutBytes(stream, reinterpret_cast<const uint8_t*>(buffer), length);
  } else {
    PutPadded(stream, buffer, length, width);
  }
  return stream;
}

}  // namespace nejvetsi::textio
