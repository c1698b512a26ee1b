#include "process/exception_setup.h"

#include "process/exception_report.h"
#include "process/process_end.h"
#include "runtime/message_texts.h"
#include "runtime/resource_module.h"
#include "runtime/run_errors.h"
#include "runtime/system_exception_classes.h"

namespace nejvetsi::process {

void InitExceptions() {
  runtime::MakeHeapExceptionObjects();
  // The report of an escaped EOutOfMemory must need no memory: a language
  // file's template is kept now, while there is some. The program's own
  // lasts the run as it is.
  if (runtime::LanguageFileLoaded()) {
    runtime::LoadResStringView(runtime::kTextExceptionReport);
  }
  runtime::ErrorHook = &runtime::RaiseRunErrorObject;
  UnhandledHook = &ReportUnhandledException;
  runtime::SystemExceptionHook.class_of = &runtime::SystemExceptionClass;
  runtime::SystemExceptionHook.make = &runtime::MakeSystemException;
}

void DoneExceptions() {
  runtime::FreeHeapExceptionObjects();
  runtime::ErrorHook = nullptr;
  UnhandledHook = nullptr;
  runtime::SystemExceptionHook = runtime::SystemExceptionHookFunctions();
}

}  // namespace nejvetsi::process
