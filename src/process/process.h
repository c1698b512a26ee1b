// The process from entry to exit: start-up in its steps, the program's body
// under the top-level handler, shut-down in the reverse order.
#ifndef NEJVETSI_PROCESS_PROCESS_H_
#define NEJVETSI_PROCESS_PROCESS_H_

#include "process/process_steps.h"

namespace nejvetsi::process {

// The program's entry: sets ConsoleFlag, installs the top-level handler
// (faults from here on are system exceptions), notes the standard handles
// (platform::StartPlatform), runs start-up, runs body under the top-level
// handler, then EndProcess(ExitCode).
[[noreturn]] void RunProgram(void (*body)());

// The same with a program's own start steps among the run-time's.
[[noreturn]] void RunProgram(void (*body)(), const ExtraStartSteps& extra);

}  // namespace nejvetsi::process

#endif  // NEJVETSI_PROCESS_PROCESS_H_
