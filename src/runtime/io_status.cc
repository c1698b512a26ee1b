/*
 * Gives each thread its own pending I/O code, starting at 0.
 */
#include "runtime/io_status.h"

namespace nejvetsi::runtime {

constinit thread_local int32_t IoStatus = 0;

}  // namespace nejvetsi::runtime
