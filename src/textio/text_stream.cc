// The three console streams: their state at start-up, their opening on first
// use, the hand-over of an output buffer to the system, and their closing.
#include "textio/text_stream.h"

#include <initializer_list>

#include "platform/code_page.h"
#include "platform/console_io.h"
#include "runtime/io_status.h"

namespace nejvetsi::textio {

TextStream ConsoleIn{platform::kStdInputHandle};
TextStream ConsoleOut{platform::kStdOutputHandle};
TextStream ConsoleErr{platform::kStdErrorHandle};

// Start-up replaces it with the system's ANSI code page; until then output is
// UTF-8, which holds every character.
uint32_t TextCodePage = platform::kCodePageUtf8;

void MarkConsoleStreamsClosed() {
  // The buffers' bytes stay as they are: no byte of a buffer is read before
  // it is put there, so an empty buffer is one whose position and end are 0.
  for (TextStream* stream : {&ConsoleIn, &ConsoleOut, &ConsoleErr}) {
    const TextStream closed{stream->std_handle_id};
    stream->mode = closed.mode;
    stream->flush_writes_through = closed.flush_writes_through;
    stream->handle = closed.handle;
    stream->position = closed.position;
    stream->end = closed.end;
  }
}

bool EnsureInput(TextStream& stream) {
  // An output stream is never reopened for input: its handle belongs to the
  // output side.
  if (stream.mode == StreamMode::kClosed) {
    stream.position = 0;
    stream.end = 0;
    const platform::Handle handle =
        platform::Console().GetStdHandle(stream.std_handle_id);
    if (handle != platform::kInvalidHandle) {
      stream.handle = handle;
      stream.mode = StreamMode::kInput;
    }
  }
  if (stream.mode == StreamMode::kInput) return true;
  runtime::IoStatus = runtime::kIoNotOpenForInput;
  return false;
}

bool EnsureOutput(TextStream& stream) {
  if (stream.mode == StreamMode::kClosed) {
    stream.position = 0;
    stream.end = 0;
    platform::ConsoleServices& console = platform::Console();
    const platform::Handle handle = console.GetStdHandle(stream.std_handle_id);
    if (handle != platform::kInvalidHandle) {
      const platform::FileType type = console.GetFileType(handle);
      if (type == platform::FileType::kUnknown) {
        console.CloseHandle(handle);
      } else {
        stream.handle = handle;
        stream.mode = StreamMode::kOutput;
        stream.flush_writes_through = type == platform::FileType::kChar;
      }
    }
  }
  if (stream.mode == StreamMode::kOutput) return true;
  runtime::IoStatus = runtime::kIoNotOpenForOutput;
  return false;
}

bool WriteWaiting(TextStream& stream) {
  const uint32_t waiting = stream.position;
  if (waiting == 0) return true;
  stream.position = 0;
  platform::ConsoleServices& console = platform::Console();
  uint32_t written = 0;
  if (console.WriteFile(stream.handle, stream.buffer, waiting, &written)) {
    return true;
  }
  runtime::IoStatus = static_cast<int32_t>(console.GetLastError());
  return false;
}

void CloseText(TextStream& stream) {
  switch (stream.mode) {
    case StreamMode::kOutput:
      // The handle stays open: a standard handle is never closed.
      WriteWaiting(stream);
      return;
    case StreamMode::kInput:
      return;
    case StreamMode::kClosed:
      if (stream.std_handle_id != platform::kStdInputHandle) {
        runtime::IoStatus = runtime::kIoFileNotOpen;
      }
      return;
  }
}

}  // namespace nejvetsi::textio
