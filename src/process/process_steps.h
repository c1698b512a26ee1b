// The start and finish steps of the run-time support, in their fixed order:
// the core step (memory, floating-point unit, console streams, code page),
// then the utilities step (message texts, the exception machinery).
#ifndef NEJVETSI_PROCESS_PROCESS_STEPS_H_
#define NEJVETSI_PROCESS_PROCESS_STEPS_H_

#include <span>

#include "process/begun_steps.h"

namespace nejvetsi::process {

// Steps a program adds to the run-time's own, as units of its own would: the
// first group runs between the core and the utilities steps, the second after
// the utilities step. The normal program adds none; test programs use them to
// fail at chosen points. Together they are at most 14: a program that hands
// over more ends at once, "Too many start steps" on the standard error and
// exit code 1.
struct ExtraStartSteps {
  std::span<const StartStep> before_utilities;
  std::span<const StartStep> after_utilities;
};

// Runs the start steps in order; each counts as begun as soon as it starts.
// When one raises, every begun step (the failing one included) is finished
// in reverse order and the exception goes on.
void RunStartSteps(const ExtraStartSteps& extra);

}  // namespace nejvetsi::process

#endif  // NEJVETSI_PROCESS_PROCESS_STEPS_H_
