// The end of the process: the exit code, the pending "Runtime error" report
// and the shut-down sequence that writes it and finishes the begun steps.
#ifndef NEJVETSI_PROCESS_SHUTDOWN_H_
#define NEJVETSI_PROCESS_SHUTDOWN_H_

#include <cstdint>

namespace nejvetsi::process {

// Set to 1 at the entry: reports go to the standard handles, not to message
// boxes.
extern uint8_t ConsoleFlag;

// Handed to the system at the end; only EndProcess sets it.
extern int32_t ExitCode;

// Not 0 while a "Runtime error" report is pending for shut-down.
extern uintptr_t ErrorAddress;

// ExitCode = code, then the shut-down sequence. Entered a second time from
// within shut-down (a fallback during a finish step), it goes on with the
// finish steps not yet run.
[[noreturn]] void EndProcess(int32_t code);

// The end when no hook turns the error into an exception object: the
// "Runtime error" report at address during shut-down, code as the exit code.
[[noreturn]] void EndWithRunError(int32_t code, uintptr_t address);

}  // namespace nejvetsi::process

#endif  // NEJVETSI_PROCESS_SHUTDOWN_H_
