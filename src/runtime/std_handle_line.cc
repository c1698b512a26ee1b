/*
 * Sends a line to a standard handle as two separate writes, text then line end, so another
 * writer's output can fall between them.
 */
#include "runtime/std_handle_line.h"

#include "platform/console_io.h"

namespace nejvetsi::runtime {

void WriteStdHandleLine(int32_t which, const uint8_t* bytes, uint32_t count) {
  platform::ConsoleServices& console = platform::Console();
  const platform::Handle handle = console.GetStdHandle(which);
  uint32_t written = 0;
  console.WriteFile(handle, bytes, count, &written);
  console.WriteFile(handle, kLineEnd, sizeof kLineEnd, &written);
}

}  // namespace nejvetsi::runtime
