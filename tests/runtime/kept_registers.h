// Values that a function keeps in the processor's callee-saved registers
// while a fault below it is raised and caught: the unwinder gives the
// registers back from what each frame and the fault's context saved, so a
// wrong description of the signal frame shows here as changed values.
#ifndef NEJVETSI_TESTS_RUNTIME_KEPT_REGISTERS_H_
#define NEJVETSI_TESTS_RUNTIME_KEPT_REGISTERS_H_

#include <cstdint>

namespace nejvetsi::test_support {

using Body = void (*)();
using CatchingCall = void (*)(Body body);

// Computes values from seeds (16 of them), calls call(body) while all of
// them are live, then mixes them with *after, read once call has returned.
// The same seeds and *after give the same result whatever body did, as long
// as the registers survived. Compiled with optimisation (kept_registers.cc),
// so that the values live in registers, not in the frame.
uint64_t HoldValuesAcross(CatchingCall call, Body body,
                          const volatile uint64_t* seeds,
                          const volatile uint64_t* after);

}  // namespace nejvetsi::test_support

#endif  // NEJVETSI_TESTS_RUNTIME_KEPT_REGISTERS_H_
