// Reading and writing real numbers on the text streams.
#ifndef NEJVETSI_TEXTIO_REAL_IO_H_
#define NEJVETSI_TEXTIO_REAL_IO_H_

#include <cstdint>

#include "textio/extended.h"
#include "textio/text_stream.h"

namespace nejvetsi::textio {

// Skips blanks, takes a token of at most 64 bytes and converts it with
// TextToExtended. A malformed token sets IoStatus to 106 and yields the partial
// value. A scaling overflow raises the floating-point trap.
Extended ReadReal(TextStream& stream);

// FormatReal of value, padded with spaces to width, handed to the stream.
TextStream& WriteReal(TextStream& stream, Extended value, int32_t width,
                      int32_t decimals);

}  // namespace nejvetsi::textio

#endif  // NEJVETSI_TEXTIO_REAL_IO_H_
