#include "process/process.h"

#include <exception>
#include <utility>

#include "platform/process_entry.h"
#include "process/exception_setup.h"
#include "process/process_steps.h"
#include "process/shutdown.h"
#include "process/top_level_handler.h"

namespace nejvetsi::process {

void RunProgram(void (*body)()) { RunProgram(body, ExtraStartSteps{}); }

void RunProgram(void (*body)(), const ExtraStartSteps& extra_steps) {
  ConsoleFlag = 1;
  // The lower layer, the report and the top-level handler end the process
  // through these.
  InstallEndHooks(EndWithRunError, EndProcess);
  // First of all, so that a fault anywhere from here on (a stack overflow
  // in the very next call, say) ends as the moment says.
  InstallTopLevelHandler();
  // The escaped exception is taken to its end outside the catch, which
  // would otherwise hold it for ever: shut-down does not return here.
  std::exception_ptr escaped;
  try {
    // Which standard handles the process got is noted before anything can
    // open a file in a closed one's place.
    platform::StartPlatform();
    RunStartSteps(extra_steps);
    body();
  } catch (...) {
    escaped = std::current_exception();
  }
  if (escaped) HandleEscapedException(std::move(escaped));
  EndProcess(ExitCode);
}

}  // namespace nejvetsi::process
