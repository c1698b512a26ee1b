#include "process/process.h"

#include <exception>
#include <utility>

#include "platform/process_entry.h"
#include "process/process_end.h"
#include "process/process_steps.h"

namespace nejvetsi::process {

void RunProgram(std::span<const StartStep> steps, void (*body)()) {
  ConsoleFlag = 1;
  // First of all, so that a fault or a run-time error anywhere from here on
  // (a stack overflow in the very next call, say) ends as the moment says.
  InstallTopLevelHandler();
  // The escaped exception is taken to its end outside the catch, which
  // would otherwise hold it for ever: shut-down does not return here.
  std::exception_ptr escaped;
  try {
    // Which standard handles the process got is noted before anything can
    // open a file in a closed one's place.
    platform::StartPlatform();
    RunStartSteps(steps);
    body();
  } catch (...) {
    escaped = std::current_exception();
  }
  if (escaped) HandleEscapedException(std::move(escaped));
  EndProcess(ExitCode);
}

}  // namespace nejvetsi::process
