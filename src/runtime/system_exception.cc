/*
 * Throws a fault's record as a C++ exception holding its own copy.
 */
#include "runtime/system_exception.h"

namespace nejvetsi::runtime {

void RaiseSystemException(const ExceptionRecord& record) {
  throw SystemExceptionSignal(record);
}

}  // namespace nejvetsi::runtime
