// The console text streams ConsoleIn, ConsoleOut and ConsoleErr: buffered byte
// streams over the standard handles, their state, their opening on first use
// and their closing at shut-down. Input and output on them are
// text_input.h's and text_output.h's.
//
// No operation of the streams raises. A failure overwrites runtime::IoStatus
// and the operation carries on as far as it can; every statement of the
// program ends with CheckIo, which turns a pending code into an exception.
// The byte operations allocate nothing.
#ifndef NEJVETSI_TEXTIO_TEXT_STREAM_H_
#define NEJVETSI_TEXTIO_TEXT_STREAM_H_

#include <cstdint>

#include "platform/console_io.h"

namespace nejvetsi::textio {

inline constexpr uint32_t kTextBufferSize = 128;
inline constexpr uint8_t kEndOfInputMark = 0x1A;  // ^Z

enum class StreamMode : uint8_t { kClosed, kInput, kOutput };

struct TextStream {
  int32_t std_handle_id;  // platform::kStdInputHandle, ...
  StreamMode mode = StreamMode::kClosed;
  bool flush_writes_through = false;  // decided at opening: a character device
  platform::Handle handle = platform::kInvalidHandle;
  uint32_t position = 0;  // input: next byte to take; output: bytes waiting
  uint32_t end = 0;       // input only: bytes the buffer holds
  uint8_t buffer[kTextBufferSize] = {};
};

extern TextStream ConsoleIn;
extern TextStream ConsoleOut;
extern TextStream ConsoleErr;

// The system ANSI code page, read once at start-up; output text is converted
// to it.
extern uint32_t TextCodePage;

// Start-up: all three streams closed with empty buffers.
void MarkConsoleStreamsClosed();

// The opening on first use, for the first byte taken (NextByte, SkipBlanks)
// and the first byte written (PutBytes). A closed stream is opened; a stream
// whose opening fails stays closed and is tried again at the next use.

// Open for input afterwards; false, with IoStatus 104, when it is not.
bool EnsureInput(TextStream& stream);

// Open for output afterwards; false, with IoStatus 105, when it is not.
bool EnsureOutput(TextStream& stream);

// Hands the bytes waiting in an output stream's buffer to the system with
// one WriteFile, if there are any. The buffer is empty afterwards whether the
// write succeeded or not; a failure sets IoStatus and gives false. A write
// that succeeds counts as complete whatever number it reports written.
bool WriteWaiting(TextStream& stream);

// Shut-down: an output stream hands over what is waiting; the stream keeps
// its mode, and its handle stays open. A stream that is not open sets
// IoStatus 103, except ConsoleIn.
void CloseText(TextStream& stream);

}  // namespace nejvetsi::textio

#endif  // NEJVETSI_TEXTIO_TEXT_STREAM_H_
