#include "process/begun_steps.h"

#include <exception>

namespace nejvetsi::process {
namespace {

struct StepState {
  StartStep step;
  bool finished;
};

StepState begun_steps[kMaxStartSteps];
size_t begun_count = 0;

}  // namespace

void BeginStep(const StartStep& step) {
  begun_steps[begun_count++] = {step, false};
  if (step.start != nullptr) step.start();
}

void FinishBegunSteps() {
  std::exception_ptr first_failure;
  while (begun_count > 0) {
    StepState& state = begun_steps[begun_count - 1];
    if (!state.finished) {
      state.finished = true;
      try {
        if (state.step.finish != nullptr) state.step.finish();
      } catch (...) {
        if (!first_failure) first_failure = std::current_exception();
      }
    }
    --begun_count;
  }
  if (first_failure) std::rethrow_exception(first_failure);
}

}  // namespace nejvetsi::process
