// The opening on first use of a console stream. Internal to the text streams.
#ifndef NEJVETSI_TEXTIO_STREAM_OPENING_H_
#define NEJVETSI_TEXTIO_STREAM_OPENING_H_

#include "textio/text_stream.h"

namespace nejvetsi::textio {

// Open for input, opening the stream first when it is closed. False, with
// IoStatus 104, when it is not open for input afterwards.
bool EnsureInput(TextStream& stream);

// Open for output, opening the stream first when it is closed. False, with
// IoStatus 105, when it is not open for output afterwards.
bool EnsureOutput(TextStream& stream);

}  // namespace nejvetsi::textio

#endif  // NEJVETSI_TEXTIO_STREAM_OPENING_H_
