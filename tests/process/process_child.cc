// A program on the run-time that ends in a chosen way: each scenario reaches a
// row of the exit-code table that the dialogue itself cannot reach, by start
// and finish steps of its own placed around the run-time's, as a program's
// own units would place theirs.
//
//   process_child SCENARIO
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "platform/console_io.h"
#include "platform/process_entry.h"
#include "process/process.h"
#include "process/process_steps.h"
#include "process/startup.h"
#include "runtime/exception_classes.h"
#include "runtime/io_status.h"
#include "runtime/run_errors.h"
#include "textio/text_output.h"
#include "textio/text_stream.h"

namespace {

using nejvetsi::process::kCoreStep;
using nejvetsi::process::kRunTimeSteps;
using nejvetsi::process::kUtilitiesStep;
using nejvetsi::process::StartStep;
namespace runtime = nejvetsi::runtime;
namespace textio = nejvetsi::textio;
namespace platform = nejvetsi::platform;

// Fixed, so that the report lines can be compared exactly: ABCDE0 in a run error, and ABBDE0,
// which is 0x1000 less, in the report of an escaped exception.
constexpr uintptr_t kAddress = 0xABCDE0;

// Marks on standard error, straight to the handle, to show the order steps
// run in.
void Mark(std::string_view text) {
  // Goes past the text streams, so a mark appears at once and also works in steps that run before
  // the utilities start or after they finish.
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
  // The code has to be set before the raise, because an I/O run error takes its number from here:
  // the program ends with 2.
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
void Nothing() {}

// Steps between the core and the utilities steps run while no hook is
// installed yet, and finish after the hooks are gone.
const StartStep kOutOfMemoryFirst[] = {
    kCoreStep, {RaiseOutOfMemory, nullptr}, kUtilitiesStep};
const StartStep kAccessViolationKindFirst[] = {
    kCoreStep, {RaiseAccessViolationKind, nullptr}, kUtilitiesStep};
const StartStep kIoCode2First[] = {
    kCoreStep, {RaiseIoCode2, nullptr}, kUtilitiesStep};
const StartStep kFaultFirst[] = {
    kCoreStep, {ReadNull, nullptr}, kUtilitiesStep};
const StartStep kRaiseFirst[] = {
    kCoreStep, {RaiseAnObject, nullptr}, kUtilitiesStep};
const StartStep kWaitingOutputFirst[] = {
    kCoreStep, {WaitingOutputThenOutOfMemory, nullptr}, kUtilitiesStep};
const StartStep kRangeErrorLast[] = {
    kCoreStep, {nullptr, RaiseRangeError}, kUtilitiesStep};
const StartStep kSecondStartFails[] = {
    kCoreStep, {Start1, Finish1}, {Start2Fails, Finish2}, kUtilitiesStep};
const StartStep kFinishRaises[] = {
    kCoreStep, {Start1, Finish1}, {nullptr, FinishRaises}, kUtilitiesStep};
// After the utilities step: its finish removes the hooks before the failure
// goes on to the top-level handler.
const StartStep kRaiseAfterUtilities[] = {
    kCoreStep, kUtilitiesStep, {RaiseAnObject, nullptr}};

struct Scenario {
  const char* name;
  void (*body)();
  std::span<const StartStep> steps;
};

const Scenario kScenarios[] = {
    {"normal", Greet, kRunTimeSteps},
    {"escaped", RaiseAnObject, kRunTimeSteps},
    {"run_error_before_utilities", Nothing, kOutOfMemoryFirst},
    {"run_error_216", Nothing, kAccessViolationKindFirst},
    {"io_run_error_code_2", Nothing, kIoCode2First},
    {"fault_before_utilities", Nothing, kFaultFirst},
    {"raise_before_utilities", Nothing, kRaiseFirst},
    {"waiting_output_first", Nothing, kWaitingOutputFirst},
    {"run_error_after_utilities_finish", Greet, kRangeErrorLast},
    {"start_step_fails", Greet, kSecondStartFails},
    {"finish_step_raises", Greet, kFinishRaises},
    {"escaped_from_late_step", Nothing, kRaiseAfterUtilities},
};

}  // namespace

int main(int argc, char** argv) {
  platform::StartPlatform();
  if (argc != 2) return 100;
  for (const Scenario& scenario : kScenarios) {
    if (std::strcmp(scenario.name, argv[1]) == 0) {
      nejvetsi::process::RunProgram(scenario.steps, scenario.body);
    }
  }
  return 101;
}
