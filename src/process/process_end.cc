#include "process/process_end.h"

#include <utility>

#include "platform/console_io.h"
#include "platform/process_exit.h"
#include "process/begun_steps.h"
#include "runtime/current_exception.h"
#include "runtime/fpu.h"
#include "runtime/resource_module.h"
#include "runtime/run_error_report.h"
#include "runtime/run_errors.h"
#include "runtime/std_handle_line.h"
#include "runtime/system_exception.h"
#include "runtime/system_exception_classes.h"
#include "textio/text_output.h"
#include "textio/text_stream.h"

namespace nejvetsi::process {
namespace {

// The fallback's code for an escaped exception while no UnhandledHook is
// installed.
constexpr int32_t kUnhandledExceptionRunError = 217;

// An exception raised while one is reported is reported in its place, up to
// this many in turn. The report's own check raises at most once, for the
// waiting output that it could not hand over, which is then gone; more is an
// invariant broken (a code left pending after its exception was made, say),
// which would otherwise go round for ever.
constexpr int kMaxReportsInTurn = 8;

// The report goes straight to the standard output handle; what the dialogue
// left waiting in ConsoleOut is handed over first so that it comes before.
// Nothing looks at the results of these writes.
void WriteRunErrorReport() {
  char line[runtime::kRunErrorReportLength];
  runtime::FormatRunErrorReport(ExitCode, ErrorAddress, line);
  if (ConsoleFlag == 0) return;  // a message box; this program never asks one
  textio::ForceFlush(textio::ConsoleOut);
  runtime::WriteStdHandleLine(platform::kStdOutputHandle,
                              reinterpret_cast<const uint8_t*>(line),
                              sizeof line);
}

// What the top level needs of an escaped exception, taken out of the C++
// exception so that this can be freed before the process ends: shut-down
// never returns to the frames that hold it.
struct Escaped {
  runtime::TObject* object = nullptr;
  uintptr_t address = 0;
  bool is_system = false;
  runtime::ExceptionRecord record;
};

Escaped Unpack(std::exception_ptr escaped) {
  Escaped taken;
  try {
    std::rethrow_exception(escaped);
  } catch (runtime::RaisedException& raised) {
    taken.object = raised.object;
    taken.address = raised.raise_address;
  } catch (const runtime::SystemExceptionSignal& signal) {
    // Not noted as taken: a fault reaching the top level is the last one
    // raised, so that a fault while it is reported (the stack exhausted
    // again by the report of its overflow) ends through the fallback
    // instead of being reported in its turn, and again, for ever.
    taken.is_system = true;
    taken.record = signal.record();
    taken.address = taken.record.address;
  } catch (...) {
    // Nothing of this system raises anything else; should something, it is
    // an escaped exception without an object.
  }
  return taken;  // the last reference to the C++ exception goes here
}

// One escaped exception to its end. The report itself may raise (its check
// of the output waiting in ConsoleOut); the caller then takes the new
// exception in its turn.
[[noreturn]] void TakeToItsEnd(std::exception_ptr escaped) {
  // No debugger is looked for: UnhandledExceptionFilter would answer
  // "handle it here" in every run this program has.
  runtime::ResetFpu();
  Escaped taken = Unpack(std::move(escaped));
  if (taken.is_system) {
    const runtime::SystemExceptionHookFunctions hook =
        runtime::SystemExceptionHook;
    if (!hook.installed()) {
      EndWithRunError(runtime::RunErrorCodeOfSystemCode(taken.record.code),
                      taken.address);
    }
    taken.object = hook.make(taken.record);
  }
  // While it is reported the escaped exception is the current one, as a
  // handler's would be: shut-down frees it as the innermost current
  // exception, and an exception leaving the report frees it on its way out.
  runtime::CurrentExceptionEntry entry;
  entry.object = taken.object;
  entry.raise_address = taken.address;
  if (taken.object != nullptr) runtime::EnterCurrentException(&entry);
  try {
    if (UnhandledHook != nullptr && taken.object != nullptr) {
      UnhandledHook(taken.object, taken.address);
    }
  } catch (runtime::RaisedException& raised) {
    if (taken.object != nullptr) runtime::LeaveCurrentException();
    if (raised.object != taken.object) runtime::FreeObject(taken.object);
    throw;
  } catch (...) {
    if (taken.object != nullptr) runtime::LeaveCurrentException();
    runtime::FreeObject(taken.object);
    throw;
  }
  EndWithRunError(kUnhandledExceptionRunError, taken.address);
}

}  // namespace

uint8_t ConsoleFlag = 0;
int32_t ExitCode = 0;
uintptr_t ErrorAddress = 0;
UnhandledHookFunction UnhandledHook = nullptr;

void EndWithRunError(int32_t code, uintptr_t address) {
  ErrorAddress = address;
  EndProcess(code);
}

void EndProcess(int32_t code) {
  ExitCode = code;
  if (ErrorAddress != 0) {
    WriteRunErrorReport();
    ErrorAddress = 0;
  }
  runtime::FreeObject(runtime::LeaveCurrentException());
  std::exception_ptr failure;
  try {
    FinishBegunSteps();
  } catch (...) {
    failure = std::current_exception();
  }
  // The hooks are gone by now, so this ends in the fallback (217), which
  // enters shut-down again with nothing left to finish. Outside the catch,
  // so that the C++ exception is freed on the way.
  if (failure) HandleEscapedException(std::move(failure));
  runtime::FreeResourceModule();
  if (!platform::kExitRunsNoCode) RemoveTopLevelHandler();
  platform::ExitProcess(static_cast<uint32_t>(ExitCode));
}

void InstallTopLevelHandler() {
  runtime::RunErrorFallback = &EndWithRunError;
  // Faults reach the handlers as system exceptions from here on.
  runtime::InstallFaultHandlers();
}

void RemoveTopLevelHandler() { runtime::RemoveFaultHandlers(); }

void HandleEscapedException(std::exception_ptr escaped) {
  for (int report = 0; report < kMaxReportsInTurn; ++report) {
    try {
      TakeToItsEnd(std::move(escaped));
    } catch (...) {
      escaped = std::current_exception();
    }
  }
  const Escaped last = Unpack(std::move(escaped));
  runtime::FreeObject(last.object);
  EndWithRunError(kUnhandledExceptionRunError, last.address);
}

}  // namespace nejvetsi::process
