#include "platform/stack_reserve.h"

namespace nejvetsi::platform {

// Out of line, so that the reserve is a frame of its own below the caller's.
// The array's first byte is the frame's far end; the store there (and the
// compiler's probes of each page on the way, where it makes them) reaches
// every page of the reserve.
__attribute__((noinline)) void ProbeStackReserve() {
  unsigned char reserve[kStackReserve];
  volatile unsigned char* far_end = reserve;
  *far_end = 0;
}

}  // namespace nejvetsi::platform
