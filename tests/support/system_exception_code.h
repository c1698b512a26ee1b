// SystemExceptionCode(body): runs body and gives the code of the system
// exception it raised (a SystemExceptionSignal), or 0 when it raised none.
//
//   EXPECT_EQ(SystemExceptionCode([] { Divide(one, zero); }),
//             runtime::kStatusFloatDivideByZero);
#ifndef NEJVETSI_TESTS_SUPPORT_SYSTEM_EXCEPTION_CODE_H_
#define NEJVETSI_TESTS_SUPPORT_SYSTEM_EXCEPTION_CODE_H_

#include <cstdint>

#include "runtime/system_exception.h"

namespace nejvetsi::test_support {

template <class Body>
uint32_t SystemExceptionCode(Body&& body) {
  try {
    body();
  } catch (const runtime::SystemExceptionSignal& signal) {
    return signal.record().code;
  }
  return 0;
}

}  // namespace nejvetsi::test_support

#endif  // NEJVETSI_TESTS_SUPPORT_SYSTEM_EXCEPTION_CODE_H_
