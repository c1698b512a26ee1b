#include "process/process_steps.h"

#include <cstddef>
#include <cstdint>
#include <exception>

#include "platform/console_io.h"
#include "platform/process_exit.h"
#include "process/startup.h"
#include "runtime/std_handle_line.h"

namespace nejvetsi::process {
namespace {

// The core and utilities steps and a program's own, up to this many in all.
constexpr size_t kMaxSteps = 16;
constexpr size_t kRuntimeSteps = 2;  // the core and utilities steps

struct StepState {
  StartStep step;
  bool finished;
};

StepState begun_steps[kMaxSteps];
size_t begun_count = 0;

// Only test programs add steps, so more than the list holds is a fault of
// the program itself: it ends before any step starts, saying why.
[[noreturn]] void EndForTooManySteps() {
  static constexpr char kMessage[] = "Too many start steps";
  runtime::WriteStdHandleLine(platform::kStdErrorHandle,
                              reinterpret_cast<const uint8_t*>(kMessage),
                              sizeof kMessage - 1);
  platform::ExitProcess(1);
}

void Begin(const StartStep& step) {
  begun_steps[begun_count++] = {step, false};
  if (step.start != nullptr) step.start();
}

}  // namespace

void RunStartSteps(const ExtraStartSteps& extra) {
  if (extra.before_utilities.size() + extra.after_utilities.size() >
      kMaxSteps - kRuntimeSteps) {
    EndForTooManySteps();
  }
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

}  // namespace nejvetsi::process
