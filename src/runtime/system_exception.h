// System exceptions: what the operating system (or the software floating-point
// unit, which stands in for the x87 one) reports as a fault, before any class
// has been chosen for it.
//
// A fault is raised as a SystemExceptionSignal carrying the system's record.
// The exception machinery turns it into an exception object only when a
// handler takes it.
#ifndef NEJVETSI_RUNTIME_SYSTEM_EXCEPTION_H_
#define NEJVETSI_RUNTIME_SYSTEM_EXCEPTION_H_

#include <cstdint>

#include "platform/faults.h"
#include "platform/stack_reserve.h"

namespace nejvetsi::runtime {

// The parts of the Windows EXCEPTION_RECORD that the run-time looks at: the
// record the platform layer makes of a fault, which the software
// floating-point unit fills in the same way for its traps.
using ExceptionRecord = platform::FaultRecord;

// The C++ object in flight while a system exception looks for a handler.
class SystemExceptionSignal {
 public:
  explicit SystemExceptionSignal(const ExceptionRecord& record)
      : record_(record) {}
  const ExceptionRecord& record() const { return record_; }

 private:
  ExceptionRecord record_;
};

// Raises the system exception described by record. Inline, as RaiseObject
// is: the throw is made in the raiser's own frame.
// As RaiseObject, it checks the stack's reserve first.
[[noreturn, gnu::always_inline]] inline void RaiseSystemException(
    const ExceptionRecord& record) {
  platform::ProbeStackReserve();
  throw SystemExceptionSignal(record);
}

}  // namespace nejvetsi::runtime

#endif  // NEJVETSI_RUNTIME_SYSTEM_EXCEPTION_H_
