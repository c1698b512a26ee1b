// The opening on first use of a console stream, and the hand-over of output
// bytes that the output operations share. Internal to the text streams.
#ifndef NEJVETSI_TEXTIO_STREAM_OPENING_H_
#define NEJVETSI_TEXTIO_STREAM_OPENING_H_

#include <cstddef>
#include <cstdint>

#include "textio/text_stream.h"

namespace nejvetsi::textio {

// Open for input, opening the stream first when it is closed. False, with
// IoStatus 104, when it is not open for input afterwards.
bool EnsureInput(TextStream& stream);

// Open for output, opening the stream first when it is closed. False, with
// IoStatus 105, when it is not open for output afterwards.
bool EnsureOutput(TextStream& stream);

// PutBytes, telling whether every byte was taken: false when the stream
// could not be opened or a write failed and the rest was dropped.
bool AppendBytes(TextStream& stream, const uint8_t* bytes, size_t count);

// Hands the bytes waiting in an output stream to the system, if any; the
// buffer is empty afterwards, whether the write succeeded or not.
void WriteWaiting(TextStream& stream);

}  // namespace nejvetsi::textio

#endif  // NEJVETSI_TEXTIO_STREAM_OPENING_H_
