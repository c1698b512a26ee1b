// WriteReal: the formatted text and its padding handed over together.
#include <cstring>

#include "textio/format_real.h"
#include "textio/real_io.h"
#include "textio/text_output.h"
#include "textio/text_stream.h"

namespace nejvetsi::textio {

TextStream& WriteReal(TextStream& stream, Extended value, int32_t width,
                      int32_t decimals) {
  // The text and the spaces in front of it share one buffer: the text is
  // formatted at its start and moved right behind the spaces.
  char buffer[kMaxRealTextLength];
  const size_t length = FormatReal(value, width, decimals, buffer);
  const size_t field = width <= 0 ? 0
                       : static_cast<size_t>(width) > kMaxRealTextLength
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
  return stream;
}

}  // namespace nejvetsi::textio
