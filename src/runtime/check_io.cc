/*
 * Turns a nonzero IoStatus into a raise that carries this call's return address.
 */
#include "runtime/check_io.h"

#include "runtime/io_status.h"
#include "runtime/run_errors.h"

namespace nejvetsi::runtime {

void CheckIo() {
  if (IoStatus != 0) RaiseRunError(kRunErrorIo, NEJVETSI_RETURN_ADDRESS());
}

}  // namespace nejvetsi::runtime
