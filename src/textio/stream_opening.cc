/*
 * Turns a closed stream into an input or output one by fetching its standard handle. The mode
 * changes only once a handle is accepted, so after a failed opening the stream stays closed and
 * the next call tries again.
 */
#include "textio/stream_opening.h"

#include "platform/console_io.h"
#include "runtime/io_status.h"

namespace nejvetsi::textio {

namespace platform = nejvetsi::platform;

bool EnsureInput(TextStream& stream) {
  // An output stream is never reopened for input: its handle belongs to the
  // output side.
  if (stream.mode == StreamMode::kClosed) {
    // With position equal to end the buffer counts as empty, so the first read refills it.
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
    // For output, position is the number of bytes waiting; a stale count would be written out as
    // text.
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
        // For any other type FlushText leaves the bytes waiting, so EndLine does not cost a write
        // per line.
        stream.flush_writes_through = type == platform::FileType::kChar;
      }
    }
  }
  if (stream.mode == StreamMode::kOutput) return true;
  runtime::IoStatus = runtime::kIoNotOpenForOutput;
  return false;
}

}  // namespace nejvetsi::textio
