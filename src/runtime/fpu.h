// The state of the (software) floating-point unit: its control word and the
// sticky condition flags of its status word, as the x87 unit keeps them.
//
// Bit layout of both words is the x87 one. In the control word bits 0-5 are
// the masks of the six conditions below (1 = masked), bits 8-9 precision
// control and 10-11 rounding control. The arithmetic always rounds to a 64-bit
// significand to nearest with ties to even, which is what DefaultControlWord
// asks for; only the mask bits change its behaviour.
//
// The state is per thread, as the unit's registers are.
#ifndef NEJVETSI_RUNTIME_FPU_H_
#define NEJVETSI_RUNTIME_FPU_H_

#include <cstdint>

#include "platform/faults.h"

namespace nejvetsi::runtime {

// Condition bits, the same in the status word (flags) and the control word
// (masks).
enum FpuCondition : uint16_t {
  kInvalidOperation = 0x01,
  kDenormalOperand = 0x02,
  kZeroDivide = 0x04,
  kOverflow = 0x08,
  kUnderflow = 0x10,
  kPrecision = 0x20,
};
inline constexpr uint16_t kAllConditions = 0x3F;

// The system exception code that an unmasked condition raises.
using platform::kStatusFloatDenormalOperand;
using platform::kStatusFloatDivideByZero;
using platform::kStatusFloatInexactResult;
using platform::kStatusFloatInvalidOperation;
using platform::kStatusFloatOverflow;
using platform::kStatusFloatUnderflow;

// The control word that ResetFpu loads: 0x1332 (invalid, zero divide and
// overflow trap; denormal, underflow and precision masked; 64-bit precision;
// round to nearest). Start-up may replace its six mask bits on the legacy
// machine kind; otherwise nothing changes it.
extern uint16_t DefaultControlWord;
inline constexpr uint16_t kStartupControlWord = 0x1332;

struct FpuState {
  uint16_t control_word = kStartupControlWord;
  uint16_t status_flags = 0;  // sticky, bits as FpuCondition
};

namespace internal {
// Constant-initialised, so that reaching it needs no per-access guard: the
// arithmetic touches it on every inexact result.
extern constinit thread_local FpuState current_fpu;
}  // namespace internal

// This thread's unit.
inline FpuState& CurrentFpu() { return internal::current_fpu; }

// FNINIT followed by FLDCW DefaultControlWord: all flags cleared, nothing
// pending, the control word loaded.
void ResetFpu();

// Records the conditions an operation met and, for any of them that is
// unmasked, raises the floating-point trap with the code of the first unmasked
// condition in the order invalid, denormal, zero divide, overflow, underflow,
// precision. Returns only when all of them are masked.
void SignalConditions(uint16_t conditions);

}  // namespace nejvetsi::runtime

#endif  // NEJVETSI_RUNTIME_FPU_H_
