#include "runtime/fpu.h"

#include "runtime/return_address.h"
#include "runtime/system_exception.h"

namespace nejvetsi::runtime {

constinit thread_local FpuState internal::current_fpu;

namespace {

// The order in which the unit reports conditions met together, with the
// system exception code of each.
struct ConditionCode {
  uint16_t condition;
  uint32_t code;
};
constexpr ConditionCode kConditionCodes[] = {
    {kInvalidOperation, kStatusFloatInvalidOperation},
    {kDenormalOperand, kStatusFloatDenormalOperand},
    {kZeroDivide, kStatusFloatDivideByZero},
    {kOverflow, kStatusFloatOverflow},
    {kUnderflow, kStatusFloatUnderflow},
    {kPrecision, kStatusFloatInexactResult},
};

}  // namespace

uint16_t DefaultControlWord = kStartupControlWord;

void ResetFpu() {
  internal::current_fpu.status_flags = 0;
  internal::current_fpu.control_word = DefaultControlWord;
}

void SignalConditions(uint16_t conditions) {
  FpuState& fpu = internal::current_fpu;
  fpu.status_flags = static_cast<uint16_t>(fpu.status_flags | conditions);
  const uint16_t unmasked =
      static_cast<uint16_t>(conditions & ~fpu.control_word & kAllConditions);
  if (unmasked == 0) return;
  for (const ConditionCode& entry : kConditionCodes) {
    if ((unmasked & entry.condition) != 0) {
      ExceptionRecord record;
      record.code = entry.code;
      record.address = NEJVETSI_RETURN_ADDRESS();
      RaiseSystemException(record);
    }
  }
}

}  // namespace nejvetsi::runtime
