// The start steps that have begun, in the order they began: what shut-down
// finishes, in the reverse order.
#ifndef NEJVETSI_PROCESS_BEGUN_STEPS_H_
#define NEJVETSI_PROCESS_BEGUN_STEPS_H_

#include <span>

namespace nejvetsi::process {

// Either part may be missing (nullptr).
struct StartStep {
  void (*start)();
  void (*finish)();
};

// Begins the steps in order, running each start (when it has one). A step
// counts as begun as soon as its start runs, so one whose start fails is
// finished too. Shut-down finishes the begun steps from the same list, so it
// must last until the process ends.
void BeginSteps(std::span<const StartStep> steps);

// Finishes every begun step not yet finished, in reverse order. A step counts
// as finished as soon as its finish starts, so a finish step that ends the
// process is not run again when shut-down resumes. A finish step that raises
// does not stop the others; the first such exception is rethrown after the
// last of them.
void FinishBegunSteps();

}  // namespace nejvetsi::process

#endif  // NEJVETSI_PROCESS_BEGUN_STEPS_H_
