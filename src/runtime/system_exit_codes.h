// The exit code a system exception gives while no handler can turn it into an
// exception object.
#ifndef NEJVETSI_RUNTIME_SYSTEM_EXIT_CODES_H_
#define NEJVETSI_RUNTIME_SYSTEM_EXIT_CODES_H_

#include <cstdint>

namespace nejvetsi::runtime {

// The run-error code of the kind the system exception code maps to: 200 for
// a division by zero, 216 for an access violation, ..., 255 for any code not
// in the table of system codes.
int32_t RunErrorCodeOfSystemCode(uint32_t system_code);

// An escaped exception while no UnhandledHook is installed.
inline constexpr int32_t kUnhandledExceptionRunError = 217;

}  // namespace nejvetsi::runtime

#endif  // NEJVETSI_RUNTIME_SYSTEM_EXIT_CODES_H_
