// The start steps that have begun, in the order they began: what shut-down
// finishes, in the reverse order.
#ifndef NEJVETSI_PROCESS_BEGUN_STEPS_H_
#define NEJVETSI_PROCESS_BEGUN_STEPS_H_

#include <cstddef>

namespace nejvetsi::process {

struct StartStep {
  void (*start)();
  void (*finish)();
};

// The core and utilities steps and a program's own, up to this many in all.
inline constexpr size_t kMaxStartSteps = 16;

// Notes step as begun, then runs its start (when it has one): a step counts
// as begun as soon as it starts, so one whose start fails is finished too.
// At most kMaxStartSteps steps begin in a run.
void BeginStep(const StartStep& step);

// Finishes every begun step not yet finished, in reverse order. A step counts
// as finished as soon as its finish starts, so a finish step that ends the
// process is not run again when shut-down resumes. A finish step that raises
// does not stop the others; the first such exception is rethrown after the
// last of them.
void FinishBegunSteps();

}  // namespace nejvetsi::process

#endif  // NEJVETSI_PROCESS_BEGUN_STEPS_H_
