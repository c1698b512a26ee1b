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

namespace nejvetsi::runtime {

// The parts of the Windows EXCEPTION_RECORD that the run-time looks at.
struct ExceptionRecord {
  uint32_t code = 0;      // e.g. 0xC0000091, STATUS_FLOAT_OVERFLOW
  uintptr_t address = 0;  // the faulting instruction
  uint32_t parameter_count = 0;
  uintptr_t parameters[2] = {0, 0};  // access violation: read/write, address
};

// The C++ object in flight while a system exception looks for a handler.
class SystemExceptionSignal {
 public:
  explicit SystemExceptionSignal(const ExceptionRecord& record)
      : record_(record) {}
  const ExceptionRecord& record() const { return record_; }

 private:
  ExceptionRecord record_;
};

// Raises the system exception described by record. Does not return.
[[noreturn]] void RaiseSystemException(const ExceptionRecord& record);

}  // namespace nejvetsi::runtime

#endif  // NEJVETSI_RUNTIME_SYSTEM_EXCEPTION_H_
