#include "process/process.h"

#include <exception>

#include "process/exception_report.h"
#include "process/process_steps.h"
#include "process/top_level_handler.h"
#include "runtime/run_errors.h"

namespace nejvetsi::runtime {

uint8_t ConsoleFlag = 0;
int32_t ExitCode = 0;
uintptr_t ErrorAddress = 0;

void EndWithRunError(int32_t code, uintptr_t address) {
  ErrorAddress = address;
  EndProcess(code);
}

void RunProgram(void (*body)()) { RunProgram(body, ExtraStartSteps{}); }

void RunProgram(void (*body)(), const ExtraStartSteps& extra_steps) {
  ConsoleFlag = 1;
  // The lower layer ends the process through these.
  RunErrorFallback = EndWithRunError;
  EndProcessHook = EndProcess;
  InstallTopLevelHandler();
  try {
    RunStartSteps(extra_steps);
    body();
  } catch (...) {
    HandleEscapedException(std::current_exception());
  }
  EndProcess(ExitCode);
}

}  // namespace nejvetsi::runtime
