// The process from entry to exit: start-up in its steps, the program's body
// under the top-level handler, shut-down in the reverse order.
#ifndef NEJVETSI_PROCESS_PROCESS_H_
#define NEJVETSI_PROCESS_PROCESS_H_

#include <span>

#include "process/process_steps.h"

namespace nejvetsi::process {

// The program's entry: sets ConsoleFlag, installs the top-level handler
// (faults from here on are system exceptions), notes the standard handles
// (platform::StartPlatform), runs the start steps of the program's units
// (kRunTimeSteps for a program of the run-time alone; the list lasts until
// the process ends), runs body under the top-level handler, then
// EndProcess(ExitCode).
[[noreturn]] void RunProgram(std::span<const StartStep> steps, void (*body)());

}  // namespace nejvetsi::process

#endif  // NEJVETSI_PROCESS_PROCESS_H_
