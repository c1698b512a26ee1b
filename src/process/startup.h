// The run-time's own start and finish steps.
#ifndef NEJVETSI_PROCESS_STARTUP_H_
#define NEJVETSI_PROCESS_STARTUP_H_

#include "process/begun_steps.h"

namespace nejvetsi::process {

// Core: the floating-point unit loaded, the console streams marked closed,
// TextCodePage read. Its finish closes the three console streams in order,
// handing the output still waiting to the system.
void StartCoreStep();
void FinishCoreStep();

// Utilities: the message texts read, the exception machinery installed. Its
// finish frees the two objects made in advance and removes the hooks.
void StartUtilitiesStep();
void FinishUtilitiesStep();

inline constexpr StartStep kCoreStep{StartCoreStep, FinishCoreStep};
inline constexpr StartStep kUtilitiesStep{StartUtilitiesStep,
                                          FinishUtilitiesStep};

// The steps of a program made of the run-time alone, as this one is. A
// program's own units would have theirs after the step of each unit they use:
// after the core step, or after the utilities step.
inline constexpr StartStep kRunTimeSteps[] = {kCoreStep, kUtilitiesStep};

}  // namespace nejvetsi::process

#endif  // NEJVETSI_PROCESS_STARTUP_H_
