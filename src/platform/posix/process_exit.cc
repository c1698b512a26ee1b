/*
 * Ends the process at once, without atexit handlers, destructors or stdio flushing.
 */
#include "platform/process_exit.h"

#include <unistd.h>

namespace nejvetsi::platform {

void ExitProcess(uint32_t code) { _exit(static_cast<int>(code)); }

}  // namespace nejvetsi::platform
