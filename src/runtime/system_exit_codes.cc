/*
 * Joins two lookups: system code to error kind, then kind to exit code.
 */
#include "runtime/system_exit_codes.h"

#include "runtime/run_errors.h"
#include "runtime/system_exception_classes.h"

namespace nejvetsi::runtime {

int32_t RunErrorCodeOfSystemCode(uint32_t system_code) {
  return RunErrorCode(MapSystemCode(system_code));
}

}  // namespace nejvetsi::runtime
