#include "runtime/io_status.h"

namespace nejvetsi::runtime {

thread_local constinit int32_t IoStatus = 0;

}  // namespace nejvetsi::runtime
