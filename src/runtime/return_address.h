// The code address a function's call returns to: the place a raise is
// reported at, so that the report names the caller's statement.
#ifndef NEJVETSI_RUNTIME_RETURN_ADDRESS_H_
#define NEJVETSI_RUNTIME_RETURN_ADDRESS_H_

#include <cstdint>

// The address the call of the function using it returns to.
#define NEJVETSI_RETURN_ADDRESS() \
  reinterpret_cast<uintptr_t>(    \
      __builtin_extract_return_addr(__builtin_return_address(0)))

#endif  // NEJVETSI_RUNTIME_RETURN_ADDRESS_H_
