// A program on the run-time that ends in a chosen way: each scenario reaches a
// row of the exit-code table that the dialogue itself cannot reach, by start
// and finish steps of its own placed around the utilities step.
//
//   process_child SCENARIO
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/console_io.h"
#include "platform/process_entry.h"
#include "process/process.h"
#include "runtime/exception_classes.h"
#include "runtime/io_status.h"
#include "runtime/run_errors.h"
#include "textio/text_output.h"
#include "textio/text_stream.h"

namespace {

using nejvetsi::process::ExtraStartSteps;
using nejvetsi::process::StartStep;
namespace runtime = nejvetsi::runtime;
namespace textio = nejvetsi::textio;
namespace platform = nejvetsi::platform;

constexpr uintptr_t kAddress = 0xABCDE0;

// Marks on standard error, straight to the handle, to show the order steps
// run in.
void Mark(std::string_view text) {
  platform::ConsoleServices& console = platform::Console();
  uint32_t written = 0;
  console.WriteFile(console.GetStdHandle(platform::kStdErrorHandle),
                    reinterpret_cast<const uint8_t*>(text.data()),
                    static_cast<uint32_t>(text.size()), &written);
}

void Greet() {
  textio::WriteText(textio::ConsoleOut, u"hello");
  textio::EndLine(textio::ConsoleOut);
}

[[noreturn]] void RaiseOutOfMemory() {
  runtime::RaiseRunError(runtime::kRunErrorOutOfMemory, kAddress);
}
[[noreturn]] void RaiseAccessViolationKind() {
  runtime::RaiseRunError(runtime::kRunErrorAccessViolation, kAddress);
}
[[noreturn]] void RaiseIoCode2() {
  runtime::IoStatus = 2;
  runtime::RaiseRunError(runtime::kRunErrorIo, kAddress);
}
[[noreturn]] void RaiseRangeError() {
  runtime::RaiseRunError(runtime::kRunErrorRange, kAddress);
}
[[noreturn]] void RaiseAnObject() {
  runtime::RaiseObject(new runtime::Exception(u"boom"), kAddress);
}
void ReadNull() {
  volatile int* volatile nowhere = nullptr;
  (void)*nowhere;
}
void WaitingOutputThenOutOfMemory() {
  textio::WriteText(textio::ConsoleOut, u"waiting");
  RaiseOutOfMemory();
}
void Start1() { Mark("start1 "); }
void Finish1() { Mark("finish1 "); }
void Start2Fails() {
  Mark("start2 ");
  RaiseAnObject();
}
void Finish2() { Mark("finish2 "); }
void FinishRaises() {
  Mark("finish-raises ");
  RaiseAnObject();
}

struct Scenario {
  const char* name;
  void (*body)();
  StartStep before_utilities[2];
  StartStep after_utilities[1];
};

void Nothing() {}

const Scenario kScenarios[] = {
    {"normal", Greet, {}, {}},
    {"escaped", RaiseAnObject, {}, {}},
    {"run_error_before_utilities", Nothing, {{RaiseOutOfMemory, nullptr}}, {}},
    {"run_error_216", Nothing, {{RaiseAccessViolationKind, nullptr}}, {}},
    {"io_run_error_code_2", Nothing, {{RaiseIoCode2, nullptr}}, {}},
    {"fault_before_utilities", Nothing, {{ReadNull, nullptr}}, {}},
    {"raise_before_utilities", Nothing, {{RaiseAnObject, nullptr}}, {}},
    {"waiting_output_first",
     Nothing,
     {{WaitingOutputThenOutOfMemory, nullptr}},
     {}},
    {"run_error_after_utilities_finish",
     Greet,
     {{nullptr, RaiseRangeError}},
     {}},
    {"start_step_fails",
     Greet,
     {{Start1, Finish1}, {Start2Fails, Finish2}},
     {}},
    {"finish_step_raises",
     Greet,
     {{Start1, Finish1}, {nullptr, FinishRaises}},
     {}},
    {"escaped_from_late_step", Nothing, {}, {{RaiseAnObject, nullptr}}},
};

}  // namespace

int main(int argc, char** argv) {
  platform::StartPlatform();
  if (argc != 2) return 100;
  if (std::strcmp(argv[1], "too_many_steps") == 0) {
    // One more than the run-time takes besides its own two.
    StartStep steps[15];
    for (StartStep& step : steps) step = {Start1, Finish1};
    nejvetsi::process::RunProgram(Greet, ExtraStartSteps{steps, {}});
  }
  for (const Scenario& scenario : kScenarios) {
    if (std::strcmp(scenario.name, argv[1]) != 0) continue;
    size_t before = 0;
    while (before < 2 &&
           (scenario.before_utilities[before].start != nullptr ||
            scenario.before_utilities[before].finish != nullptr)) {
      ++before;
    }
    const bool after = scenario.after_utilities[0].start != nullptr;
    nejvetsi::process::RunProgram(
        scenario.body,
        ExtraStartSteps{{scenario.before_utilities, before},
                        {scenario.after_utilities, after ? 1u : 0u}});
  }
  return 101;
}
