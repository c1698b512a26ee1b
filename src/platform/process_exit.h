// The end of the process, after the run-time's own shut-down.
#ifndef NEJVETSI_PLATFORM_PROCESS_EXIT_H_
#define NEJVETSI_PLATFORM_PROCESS_EXIT_H_

#include <cstdint>

namespace nejvetsi::platform {

// Ends the process at once with this exit code: no destructors, no
// atexit handlers, no flushing of any library's buffers (ExitProcess; _exit).
[[noreturn]] void ExitProcess(uint32_t code);

// Whether ExitProcess ends the process without running any code of it
// first. On POSIX (_exit) it does: the signal handlers go with the process,
// so removing them just before is work no run can see. On Windows the
// loaded DLLs are told first, and a fault there must not reach handlers
// already taken down.
#ifdef _WIN32
inline constexpr bool kExitRunsNoCode = false;
#else
inline constexpr bool kExitRunsNoCode = true;
#endif

}  // namespace nejvetsi::platform

#endif  // NEJVETSI_PLATFORM_PROCESS_EXIT_H_
