// From a system exception to its exception object: the class that its code
// maps to, known before any object exists, and the object itself, made only
// when a handler takes the exception.
#ifndef NEJVETSI_RUNTIME_SYSTEM_EXCEPTION_CLASSES_H_
#define NEJVETSI_RUNTIME_SYSTEM_EXCEPTION_CLASSES_H_

#include <cstdint>

#include "runtime/exception_classes.h"
#include "runtime/system_exception.h"

namespace nejvetsi::runtime {

// The run-time error kind of a system exception code, by exact match; 22
// (EExternalException) for a code not in the table.
int MapSystemCode(uint32_t code);

// The exit code a system exception gives while no handler can turn it into
// an exception object: the fallback's code of the kind it maps to, 200 for a
// division by zero, 216 for an access violation, ..., 255 for a code not in
// the table.
int32_t RunErrorCodeOfSystemCode(uint32_t code);

// The class of the kind that record's code maps to.
const ClassInfo& SystemExceptionClass(const ExceptionRecord& record);

// A new object for record: an EAccessViolation naming the access and the
// module, an EExternalException naming the code, or the object of the
// kind's row; each keeps a copy of the record.
EExternal* MakeSystemException(const ExceptionRecord& record);

// The two operations a handler needs for a system exception. Both are
// nullptr while the hook is not installed, and then no handler takes a
// system exception.
struct SystemExceptionHookFunctions {
  const ClassInfo& (*class_of)(const ExceptionRecord& record) = nullptr;
  EExternal* (*make)(const ExceptionRecord& record) = nullptr;
  bool installed() const { return class_of != nullptr && make != nullptr; }
};
extern SystemExceptionHookFunctions SystemExceptionHook;

// Makes the hardware faults of the calling thread arrive as
// SystemExceptionSignal at the code that faulted. false when the system
// refused.
//
// A fault that cannot arrive ends the process at once through the run-time
// error fallback, with the code of its system exception (202 for a stack
// overflow): a fault while an earlier one is still on its way to a handler
// (a stack overflow again in a clean-up, say), and one whose unwinding the
// C++ run-time gives up on (a frame that may not throw, such as a C library
// call, or none that catches). Either way the handler or its clean-ups never
// get to run, so the fault is one no handler took.
//
// A fault outside the program's own code (platform/program_code.h: a shared
// object, the vDSO) is never raised: it ends the process at once with the
// "Runtime error" line of its code on standard output and that code as the
// exit code, calling only what a signal handler may, so that no lock the
// faulting code held can stop the end; no shut-down step runs.
bool InstallFaultHandlers();
void RemoveFaultHandlers();

// Said by the handler that takes a SystemExceptionSignal: the fault has
// arrived, and a new one may be raised again.
void NoteSystemExceptionTaken();

}  // namespace nejvetsi::runtime

#endif  // NEJVETSI_RUNTIME_SYSTEM_EXCEPTION_CLASSES_H_
