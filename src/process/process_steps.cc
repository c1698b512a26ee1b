#include "process/process_steps.h"

#include <cstddef>
#include <cstdint>

#include "platform/console_io.h"
#include "platform/process_exit.h"
#include "process/startup.h"
#include "runtime/std_handle_line.h"

namespace nejvetsi::process {
namespace {

constexpr size_t kRuntimeSteps = 2;  // the core and utilities steps

// Only test programs add steps, so more than the list holds is a fault of
// the program itself: it ends before any step starts, saying why.
[[noreturn]] void EndForTooManySteps() {
  static constexpr char kMessage[] = "Too many start steps";
  runtime::WriteStdHandleLine(platform::kStdErrorHandle,
                              reinterpret_cast<const uint8_t*>(kMessage),
                              sizeof kMessage - 1);
  platform::ExitProcess(1);
}

}  // namespace

void RunStartSteps(const ExtraStartSteps& extra) {
  if (extra.before_utilities.size() + extra.after_utilities.size() >
      kMaxStartSteps - kRuntimeSteps) {
    EndForTooManySteps();
  }
  try {
    BeginStep({StartCoreStep, FinishCoreStep});
    for (const StartStep& step : extra.before_utilities) BeginStep(step);
    BeginStep({StartUtilitiesStep, FinishUtilitiesStep});
    for (const StartStep& step : extra.after_utilities) BeginStep(step);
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
