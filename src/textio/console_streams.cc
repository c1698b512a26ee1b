// The three console streams, their state at start-up and at shut-down.
#include "platform/code_page.h"
#include "platform/console_io.h"
#include "runtime/io_status.h"
#include "textio/text_stream.h"

namespace nejvetsi::textio {

TextStream ConsoleIn{platform::kStdInputHandle};
TextStream ConsoleOut{platform::kStdOutputHandle};
TextStream ConsoleErr{platform::kStdErrorHandle};

// Start-up replaces it with the system's ANSI code page; until then output is
// UTF-8, which holds every character.
uint32_t TextCodePage = platform::kCodePageUtf8;

void MarkConsoleStreamsClosed() {
  for (TextStream* stream : {&ConsoleIn, &ConsoleOut, &ConsoleErr}) {
    *stream = TextStream{stream->std_handle_id};
  }
}

void CloseText(TextStream& stream) {
  switch (stream.mode) {
    case StreamMode::kOutput:
      // The handle stays open: a standard handle is never closed.
      ForceFlush(stream);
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
