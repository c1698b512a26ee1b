// The byte side of output: the buffer, its hand-over to the system, spaces.
#include "textio/output_buffer.h"

#include <cstring>

#include "platform/console_io.h"
#include "runtime/io_status.h"
#include "textio/stream_opening.h"
#include "textio/text_stream.h"

namespace nejvetsi::textio {
namespace {

constexpr int32_t kSpaceRun = 64;
constexpr uint8_t kSpaces[kSpaceRun] = {
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// One WriteFile of the first count bytes of the buffer. A success counts as
// complete whatever number it reports written.
bool WriteBuffer(TextStream& stream, uint32_t count) {
  platform::ConsoleServices& console = platform::Console();
  uint32_t written = 0;
  if (console.WriteFile(stream.handle, stream.buffer, count, &written)) {
    return true;
  }
  runtime::IoStatus = static_cast<int32_t>(console.GetLastError());
  return false;
}

// Hands the bytes waiting in an output stream to the system, if any; the
// buffer is empty afterwards, whether the write succeeded or not.
void WriteWaiting(TextStream& stream) {
  const uint32_t waiting = stream.position;
  if (waiting == 0) return;
  stream.position = 0;
  WriteBuffer(stream, waiting);
}

}  // namespace

bool AppendBytes(TextStream& stream, const uint8_t* bytes, size_t count) {
  // Only the first write to a stream opens it.
  if (stream.mode != StreamMode::kOutput && !EnsureOutput(stream)) {
    return false;
  }
  for (;;) {
    const size_t free = kTextBufferSize - stream.position;
    if (free > count) {
      if (count > 0) std::memcpy(stream.buffer + stream.position, bytes, count);
      stream.position += static_cast<uint32_t>(count);
      return true;
    }
    // A buffer filled exactly goes out now, not with the next write.
    std::memcpy(stream.buffer + stream.position, bytes, free);
    bytes += free;
    count -= free;
    stream.position = 0;
    if (!WriteBuffer(stream, kTextBufferSize)) return false;
  }
}

void PutBytes(TextStream& stream, const uint8_t* bytes, size_t count) {
  AppendBytes(stream, bytes, count);
}

void FlushText(TextStream& stream) {
  if (stream.mode == StreamMode::kOutput && stream.flush_writes_through) {
    WriteWaiting(stream);
  }
}

void ForceFlush(TextStream& stream) {
  if (stream.mode == StreamMode::kOutput) WriteWaiting(stream);
}

void PadSpaces(TextStream& stream, int32_t count) {
  if (count <= 0) return;
  while (count > kSpaceRun) {
    PutBytes(stream, kSpaces, kSpaceRun);
    count -= kSpaceRun;
    if (runtime::IoStatus != 0) return;
  }
  PutBytes(stream, kSpaces, static_cast<size_t>(count));
}

}  // namespace nejvetsi::textio
