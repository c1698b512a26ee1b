// The end of the process, after the run-time's own shut-down.
#ifndef NEJVETSI_PLATFORM_PROCESS_EXIT_H_
#define NEJVETSI_PLATFORM_PROCESS_EXIT_H_

#include <cstdint>

namespace nejvetsi::platform {

// Ends the process at once with this exit code: no destructors, no
// atexit handlers, no flushing of any library's buffers (ExitProcess; _exit).
[[noreturn]] void ExitProcess(uint32_t code);

}  // namespace nejvetsi::platform

#endif  // NEJVETSI_PLATFORM_PROCESS_EXIT_H_
