#include "runtime/process_steps.h"

#include <cstddef>
#include <exception>

#include "runtime/startup.h"

namespace nejvetsi::runtime {
namespace {

// The core and utilities steps and up to this many of a program's own.
constexpr size_t kMaxSteps = 16;

struct StepState {
  StartStep step;
  bool finished;
};

StepState begun_steps[kMaxSteps];
size_t begun_count = 0;

void Begin(const StartStep& step) {
  if (begun_count == kMaxSteps) return;  // more steps than a program has
  begun_steps[begun_count++] = {step, false};
  if (step.start != nullptr) step.start();
}

}  // namespace

void RunStartSteps(const ExtraStartSteps& extra) {
  try {
    Begin({StartCoreStep, FinishCoreStep});
    for (const StartStep& step : extra.before_utilities) Begin(step);
    Begin({StartUtilitiesStep, FinishUtilitiesStep});
    for (const StartStep& step : extra.after_utilities) Begin(step);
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

}  // namespace nejvetsi::runtime
