#include "process/begun_steps.h"

#include <cstddef>
#include <exception>

namespace nejvetsi::process {
namespace {

// The list being started, and how many of its steps are begun and not yet
// finished: always the first ones, since they begin in order and finish in
// the reverse order.
std::span<const StartStep> started_steps;
size_t begun_count = 0;

}  // namespace

void BeginSteps(std::span<const StartStep> steps) {
  started_steps = steps;
  begun_count = 0;
  for (const StartStep& step : steps) {
    ++begun_count;
    if (step.start != nullptr) step.start();
  }
}

void FinishBegunSteps() {
  std::exception_ptr first_failure;
  while (begun_count > 0) {
    const StartStep& step = started_steps[--begun_count];
    try {
      if (step.finish != nullptr) step.finish();
    } catch (...) {
      if (!first_failure) first_failure = std::current_exception();
    }
  }
  if (first_failure) std::rethrow_exception(first_failure);
}

}  // namespace nejvetsi::process
