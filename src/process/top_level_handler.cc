#include "process/top_level_handler.h"

#include <cstdint>

#include "process/exception_report.h"
#include "runtime/current_exception.h"
#include "runtime/exception_classes.h"
#include "runtime/fpu.h"
#include "runtime/run_errors.h"
#include "runtime/system_exception.h"
#include "runtime/system_exception_classes.h"
#include "runtime/system_exit_codes.h"

namespace nejvetsi::process {
namespace {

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
      runtime::EndByRunErrorFallback(
          runtime::RunErrorCodeOfSystemCode(taken.record.code), taken.address);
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
  runtime::EndByRunErrorFallback(runtime::kUnhandledExceptionRunError,
                                 taken.address);
}

}  // namespace

void InstallTopLevelHandler() {
  // Faults reach the handlers as system exceptions from here on.
  runtime::InstallFaultHandlers();
}

void RemoveTopLevelHandler() { runtime::RemoveFaultHandlers(); }

void HandleEscapedException(std::exception_ptr escaped) {
  for (;;) {
    try {
      TakeToItsEnd(std::move(escaped));
    } catch (...) {
      escaped = std::current_exception();
    }
  }
}

}  // namespace nejvetsi::process
