#include "runtime/kept_registers.h"

namespace nejvetsi::test_support {

// Sixteen integers and sixteen reals, each a variable of its own, so that
// the compiler keeps them in registers (an array would stay in memory).
#define NEJVETSI_EACH_VALUE(V)                                          \
  V(0) V(1) V(2) V(3) V(4) V(5) V(6) V(7) V(8) V(9) V(10) V(11) V(12) \
      V(13) V(14) V(15)

uint64_t HoldValuesAcross(CatchingCall call, Body body,
                          const volatile uint64_t* seeds,
                          const volatile uint64_t* after) {
#define NEJVETSI_COMPUTE(i)                             \
  const uint64_t integer##i = seeds[i] * (2 * i + 3) + i; \
  const double real##i = static_cast<double>(seeds[i] >> 12) * 0.5 + i;
  NEJVETSI_EACH_VALUE(NEJVETSI_COMPUTE)
#undef NEJVETSI_COMPUTE
  call(body);
  const uint64_t mask = *after;
  const double scale = static_cast<double>(mask & 7);
  uint64_t mixed = 0;
#define NEJVETSI_MIX(i)                    \
  mixed = mixed * 31 + (integer##i ^ mask) + \
          static_cast<uint64_t>(real##i * scale);
  NEJVETSI_EACH_VALUE(NEJVETSI_MIX)
#undef NEJVETSI_MIX
  return mixed;
}

#undef NEJVETSI_EACH_VALUE

}  // namespace nejvetsi::test_support
