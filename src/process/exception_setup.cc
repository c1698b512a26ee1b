#include "process/exception_setup.h"

#include "process/exception_report.h"
#include "runtime/message_texts.h"
#include "runtime/run_errors.h"
#include "runtime/system_exception_classes.h"

namespace nejvetsi::runtime {

void InstallEndHooks(RunErrorFallbackFunction end_with_run_error,
                     EndProcessFunction end_process) {
  RunErrorFallback = end_with_run_error;
  EndProcessHook = end_process;
}

void InitExceptions() {
  MakeHeapExceptionObjects();
  // The report of an escaped EOutOfMemory must need no memory: a language
  // file's template is kept now, while there is some.
  LoadResStringView(kTextExceptionReport);
  ErrorHook = &RaiseRunErrorObject;
  UnhandledHook = &ReportUnhandledException;
  SystemExceptionHook.class_of = &SystemExceptionClass;
  SystemExceptionHook.make = &MakeSystemException;
}

void DoneExceptions() {
  FreeHeapExceptionObjects();
  ErrorHook = nullptr;
  UnhandledHook = nullptr;
  SystemExceptionHook = SystemExceptionHookFunctions();
}

}  // namespace nejvetsi::runtime
