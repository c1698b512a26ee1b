#include "textio/extended_rounding.h"

#include <cstdlib>

namespace nejvetsi::textio::internal {
namespace {

// Shifts (significand:rest) right by count bits; every bit shifted out of rest
// is kept as a sticky bit in its lowest place, which is all that rounding
// needs of them.
void ShiftRightSticky(uint64_t* significand, uint64_t* rest, uint32_t count) {
  if (count == 0) return;
  const uint64_t s = *significand;
  const uint64_t r = *rest;
  if (count < 64) {
    *rest =
        (s << (64 - count)) | (r >> count) | ((r << (64 - count)) != 0 ? 1 : 0);
    *significand = s >> count;
  } else if (count == 64) {
    *rest = s | (r != 0 ? 1 : 0);
    *significand = 0;
  } else if (count < 128) {
    *rest = (s >> (count - 64)) | (((s << (128 - count)) | r) != 0 ? 1 : 0);
    *significand = 0;
  } else {
    *rest = (s | r) != 0 ? 1 : 0;
    *significand = 0;
  }
}

// The unit calls a result tiny when, rounded to the format's width as if the
// exponent range had no lower end, it would still lie below the smallest
// normal value. Only a significand of all ones in the binade just below, with
// the first bit past the width set, can round up out of the tiny range.
bool TinyAfterRounding(int32_t exponent, uint64_t significand, uint64_t rest,
                       uint32_t unused_bits) {
  const uint64_t all_ones = ~uint64_t{0} >> unused_bits;
  if (exponent != 0 || (significand >> unused_bits) != all_ones) return true;
  const uint64_t first_dropped =
      unused_bits == 0 ? rest >> 63 : (significand >> (unused_bits - 1)) & 1;
  return first_dropped == 0;
}

}  // namespace

void Trap(uint16_t conditions) {
  runtime::SignalConditions(conditions);
  // Not reached: an unmasked condition always raises.
  std::abort();
}

Extended RoundPackSlow(bool negative, int32_t exponent, uint64_t significand,
                       uint64_t rest) {
  if (exponent > 0) {
    const RoundedSignificand rounded =
        RoundNormalised(static_cast<uint32_t>(exponent), significand, rest, 0);
    if (rounded.exponent < Extended::kMaxExponent) {
      // Within range after all (the fast path also lands here for 7FFE).
      if (rest != 0) ReportPrecision();
      return Extended::FromFields(negative,
                                  static_cast<uint16_t>(rounded.exponent),
                                  rounded.significand);
    }
    // Overflow is never exact. Masked, rounding to nearest gives infinity.
    ReportConditions(runtime::kOverflow | runtime::kPrecision);
    return Extended::FromFields(negative, Extended::kMaxExponent,
                                Extended::kIntegerBit);
  }

  // Below the normal range. Rounding up may reach the smallest normal value:
  // its top bit is then set, and the exponent field becomes 1.
  const uint64_t rounded = RoundBelowNormal(exponent, significand, rest, 0);
  return Extended::FromFields(negative, static_cast<uint16_t>(rounded >> 63),
                              rounded);
}

uint64_t RoundBelowNormal(int32_t exponent, uint64_t significand, uint64_t rest,
                          uint32_t unused_bits) {
  // The value is denormalised first and rounded once, at the last place of
  // the denormal format.
  const bool tiny = TinyAfterRounding(exponent, significand, rest, unused_bits);
  if (tiny && (runtime::CurrentFpu().control_word & runtime::kUnderflow) == 0) {
    // Unmasked, underflow is signalled on tininess alone.
    ReportConditions(runtime::kUnderflow);
  }
  ShiftRightSticky(&significand, &rest,
                   static_cast<uint32_t>(1 - exponent) + unused_bits);
  const uint64_t rounded = RoundKeptBits(significand, rest, 0);
  uint16_t conditions = 0;
  if (rest != 0) {
    // Masked, underflow is signalled only for a tiny result that is inexact.
    conditions |= runtime::kPrecision;
    if (tiny) conditions |= runtime::kUnderflow;
  }
  ReportConditions(conditions);
  return rounded;
}

}  // namespace nejvetsi::textio::internal
