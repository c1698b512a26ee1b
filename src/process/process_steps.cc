#include "process/process_steps.h"

#include "process/begun_steps.h"

namespace nejvetsi::process {

void RunStartSteps(std::span<const StartStep> steps) {
  try {
    BeginSteps(steps);
  } catch (...) {
    // The start failure is what goes on to the top-level handler; a finish
    // step failing on the way does not replace it.
    try {
      FinishBegunSteps();
    } catch (...) {
    }
    throw;
  }
}

}  // namespace nejvetsi::process
