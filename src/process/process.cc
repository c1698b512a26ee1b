#include "process/process.h"

#include <exception>

#include "process/exception_setup.h"
#include "process/process_steps.h"
#include "process/shutdown.h"
#include "process/top_level_handler.h"

namespace nejvetsi::runtime {

void RunProgram(void (*body)()) { RunProgram(body, ExtraStartSteps{}); }

void RunProgram(void (*body)(), const ExtraStartSteps& extra_steps) {
  ConsoleFlag = 1;
  // The lower layer, the report and the top-level handler end the process
  // through these.
  InstallEndHooks(EndWithRunError, EndProcess);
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
