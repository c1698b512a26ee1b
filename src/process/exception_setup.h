// The hooks through which the lower layers raise exceptions and end the
// process, every one installed here: the ends of the process at the entry,
// the exception machinery by the utilities start step (and removed by its
// finish step).
#ifndef NEJVETSI_PROCESS_EXCEPTION_SETUP_H_
#define NEJVETSI_PROCESS_EXCEPTION_SETUP_H_

#include "process/exception_report.h"
#include "runtime/run_errors.h"

namespace nejvetsi::process {

// At the entry, before any step starts: RunErrorFallback and EndProcessHook,
// the ends of the process for a run-time error and for an escaped exception.
void InstallEndHooks(runtime::RunErrorFallbackFunction end_with_run_error,
                     EndProcessFunction end_process);

// Makes the EOutOfMemory and then the EInvalidPointer object, then installs
// ErrorHook, UnhandledHook and both operations of SystemExceptionHook. The
// messages should have been read first (LoadRunErrorMessages).
void InitExceptions();

// Lets the two objects be freed and frees them, then removes the hooks.
void DoneExceptions();

}  // namespace nejvetsi::process

#endif  // NEJVETSI_PROCESS_EXCEPTION_SETUP_H_
