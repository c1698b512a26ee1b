// The start of a program's steps: the run-time's own (startup.h) and any its
// units add, in their fixed order, and what happens when one fails.
#ifndef NEJVETSI_PROCESS_PROCESS_STEPS_H_
#define NEJVETSI_PROCESS_PROCESS_STEPS_H_

#include <span>

#include "process/begun_steps.h"

namespace nejvetsi::process {

// Begins the steps in order (BeginSteps). When one raises, every begun step
// (the failing one included) is finished in reverse order and the exception
// goes on.
void RunStartSteps(std::span<const StartStep> steps);

}  // namespace nejvetsi::process

#endif  // NEJVETSI_PROCESS_PROCESS_STEPS_H_
