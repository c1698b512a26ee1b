// Output on a text stream: UTF-16 text as bytes of TextCodePage, line ends,
// and the hand-over of the buffer at the end of a statement. Every byte
// enters the buffer by one path, PutBytes', text converted on the way. The
// write operations return the stream they were given.
#ifndef NEJVETSI_TEXTIO_TEXT_OUTPUT_H_
#define NEJVETSI_TEXTIO_TEXT_OUTPUT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "textio/text_stream.h"

namespace nejvetsi::textio {

// The whole text converted in one piece; an empty one writes no byte but
// still opens the stream.
TextStream& WriteText(TextStream& stream, std::u16string_view text);
TextStream& WriteChar(TextStream& stream, char16_t character);

// CR LF, then FlushText.
TextStream& EndLine(TextStream& stream);

// The end of a write statement: the waiting bytes are written through on a
// character device only.
void FlushText(TextStream& stream);

// The waiting bytes handed to the system whatever the kind of handle.
void ForceFlush(TextStream& stream);

// Appends bytes to the buffer, opening the stream on first use, and hands
// each buffer it fills to the system, at once. True when every byte was
// taken; false when the stream could not be opened, or a write failed and
// the rest of the bytes was dropped.
bool PutBytes(TextStream& stream, const uint8_t* bytes, size_t count);

// count spaces when count > 0, stopping after a run of 64 when IoStatus is
// set.
void PadSpaces(TextStream& stream, int32_t count);

}  // namespace nejvetsi::textio

#endif  // NEJVETSI_TEXTIO_TEXT_OUTPUT_H_
