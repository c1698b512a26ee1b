#include "process/process.h"

#include <exception>
#include <utility>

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
  // The escaped exception is taken to its end outside the catch, which
  // would otherwise hold it for ever: shut-down does not return here.
  std::exception_ptr escaped;
  try {
    RunStartSteps(extra_steps);
    body();
  } catch (...) {
    escaped = std::current_exception();
  }
  if (escaped) HandleEscapedException(std::move(escaped));
  EndProcess(ExitCode);
}

}  // namespace nejvetsi::runtime
