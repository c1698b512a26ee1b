#include "process/top_level_handler.h"

#include <cstdint>

#include "process/exception_report.h"
#include "runtime/exception_classes.h"
#include "runtime/run_errors.h"
#include "runtime/system_exception.h"
#include "runtime/system_exception_classes.h"
#include "runtime/system_exit_codes.h"
#include "textio/fpu.h"

namespace nejvetsi::runtime {
namespace {

// One escaped exception to its end. The report itself may raise (its check
// of the output waiting in ConsoleOut); the caller then takes the new
// exception in its turn.
[[noreturn]] void TakeToItsEnd(std::exception_ptr escaped) {
  // No debugger is looked for: UnhandledExceptionFilter would answer
  // "handle it here" in every run this program has.
  textio::ResetFpu();
  TObject* object = nullptr;
  uintptr_t address = 0;
  try {
    std::rethrow_exception(escaped);
  } catch (RaisedException& raised) {
    object = raised.object;
    address = raised.raise_address;
  } catch (const SystemExceptionSignal& signal) {
    const ExceptionRecord& record = signal.record();
    const SystemExceptionHookFunctions hook = SystemExceptionHook;
    if (!hook.installed()) {
      EndByRunErrorFallback(RunErrorCodeOfSystemCode(record.code),
                            record.address);
    }
    object = hook.make(record);
    address = record.address;
  } catch (...) {
    // Nothing of this system raises anything else; should something, it is
    // an escaped exception without an object.
  }
  if (UnhandledHook != nullptr && object != nullptr) {
    UnhandledHook(object, address);
  }
  FreeObject(object);
  EndByRunErrorFallback(kUnhandledExceptionRunError, address);
}

}  // namespace

void InstallTopLevelHandler() {
  // Faults reach the handlers as system exceptions from here on.
  InstallFaultHandlers();
}

void RemoveTopLevelHandler() { RemoveFaultHandlers(); }

void HandleEscapedException(std::exception_ptr escaped) {
  for (;;) {
    try {
      TakeToItsEnd(escaped);
    } catch (...) {
      escaped = std::current_exception();
    }
  }
}

}  // namespace nejvetsi::runtime
