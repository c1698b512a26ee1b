// The output buffer of a console stream and its hand-over to the system: the
// byte side that every output operation shares. Internal to the text streams.
#ifndef NEJVETSI_TEXTIO_OUTPUT_BUFFER_H_
#define NEJVETSI_TEXTIO_OUTPUT_BUFFER_H_

#include <cstddef>
#include <cstdint>

#include "textio/text_stream.h"

namespace nejvetsi::textio {

// PutBytes, telling whether every byte was taken: false when the stream
// could not be opened or a write failed and the rest was dropped.
bool AppendBytes(TextStream& stream, const uint8_t* bytes, size_t count);

}  // namespace nejvetsi::textio

#endif  // NEJVETSI_TEXTIO_OUTPUT_BUFFER_H_
