// The run-time's own start and finish steps.
#ifndef NEJVETSI_PROCESS_STARTUP_H_
#define NEJVETSI_PROCESS_STARTUP_H_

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

}  // namespace nejvetsi::process

#endif  // NEJVETSI_PROCESS_STARTUP_H_
