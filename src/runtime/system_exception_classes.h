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
bool InstallFaultHandlers();
void RemoveFaultHandlers();

}  // namespace nejvetsi::runtime

#endif  // NEJVETSI_RUNTIME_SYSTEM_EXCEPTION_CLASSES_H_
