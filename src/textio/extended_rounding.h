// The one place where an exact result becomes an extended value: rounding to
// a 64-bit significand, to nearest with ties to even, with gradual underflow
// and overflow, and the report of the conditions the operation met to the
// floating-point unit (fpu.h).
//
// Used only by the extended arithmetic; not part of its interface.
#ifndef NEJVETSI_TEXTIO_EXTENDED_ROUNDING_H_
#define NEJVETSI_TEXTIO_EXTENDED_ROUNDING_H_

#include <cstdint>
#include <cstring>

#include "runtime/fpu.h"
#include "textio/extended.h"

namespace nejvetsi::textio::internal {

inline constexpr uint64_t kHalf = uint64_t{1} << 63;

// Raises the trap for conditions, of which at least one is unmasked. Kept out
// of line, and known not to return, so that the operations need keep nothing
// alive across it.
[[noreturn, gnu::cold, gnu::noinline]] void Trap(uint16_t conditions);

// Records conditions in the status word, and raises the trap when any of them
// is unmasked (then it does not return). Nothing to record is the common case
// and costs one test.
inline void ReportConditions(uint16_t conditions) {
  if (conditions == 0) [[likely]] {
    return;
  }
  runtime::FpuState& fpu = runtime::CurrentFpu();
  if ((conditions & ~fpu.control_word & runtime::kAllConditions) != 0)
      [[unlikely]] {
    Trap(conditions);
  }
  // The flags are sticky and usually set already: testing first spares a
  // store that the next operation's load would have to wait for.
  if ((fpu.status_flags & conditions) != conditions) {
    fpu.status_flags = static_cast<uint16_t>(fpu.status_flags | conditions);
  }
}

// ReportConditions(runtime::kPrecision) for the common inexact result: nothing
// to do when the flag is set already and the condition masked, which one load
// of both words tells (the mask is the same in either half, so that the order
// of the two words does not matter).
inline void ReportPrecision() {
  static_assert(sizeof(runtime::FpuState) == 4);
  uint32_t words;
  std::memcpy(&words, &runtime::CurrentFpu(), sizeof words);
  constexpr uint32_t kBoth =
      (uint32_t{runtime::kPrecision} << 16) | runtime::kPrecision;
  if ((~words & kBoth) == 0) [[likely]] {
    return;
  }
  ReportConditions(runtime::kPrecision);
}

// 1 when (significand:rest) rounds up to nearest, ties to even, where rest
// holds the bits below the last place, the first of them in its top bit;
// otherwise 0.
inline uint64_t RoundingIncrement(uint64_t significand, uint64_t rest) {
  // rest + 2^63 - 1 + (last bit) carries exactly when rest is above one half,
  // or is one half and the significand is odd. The carry is the increment.
  uint64_t sum;
  return __builtin_add_overflow(rest, (kHalf - 1) + (significand & 1), &sum)
             ? 1
             : 0;
}
inline bool RoundsUp(uint64_t significand, uint64_t rest) {
  return RoundingIncrement(significand, rest) != 0;
}

// The value (significand + rest / 2^64) * 2^(exponent - 16383 - 63), negative
// when sign is 8000 (otherwise 0), rounded, packed and reported, where
// rounding cannot leave the normal range: exponent lies in 1 to 7FFD.
// Precondition: the top bit of significand is set. The sign joins the
// exponent only when packing: joined before the rounding, it made the
// multiplication measurably slower.
inline Extended PackInRange(uint32_t sign, uint32_t exponent,
                            uint64_t significand, uint64_t rest) {
  uint64_t rounded = significand + RoundingIncrement(significand, rest);
  if (rounded == 0) [[unlikely]] {
    // A carry out of the top bit: the value is 2^64, that is 2^63 in the
    // next binade.
    rounded = kHalf;
    ++exponent;
  }
  if (rest != 0) ReportPrecision();
  return Extended(static_cast<uint16_t>(sign | exponent), rounded);
}

// The exact value (significand + rest / 2^64) * 2^(exponent - 16383 - 63),
// rounded, packed with its sign, and reported. Precondition: the top bit of
// significand is set (the value is normalised); exponent may lie outside the
// extended range.
Extended RoundPackSlow(bool negative, int32_t exponent, uint64_t significand,
                       uint64_t rest);

inline Extended RoundPack(bool negative, int32_t exponent, uint64_t significand,
                          uint64_t rest) {
  // Exponents 1 to 7FFD cannot leave the normal range, even when rounding
  // carries into the next binade.
  if (static_cast<uint32_t>(exponent - 1) >= 0x7FFDu) [[unlikely]] {
    return RoundPackSlow(negative, exponent, significand, rest);
  }
  return PackInRange(negative ? 0x8000u : 0, static_cast<uint32_t>(exponent),
                     significand, rest);
}

// The one underflow step of every format the arithmetic rounds to: the value
// (significand + rest / 2^64) * 2^(exponent - 1 - 63) times the smallest
// normal value of a binary format, below that format's normal range (its
// biased exponent, exponent, is 0 or less), rounded once at the last place of
// the format's subnormals. The format keeps the top 64 - unused_bits bits of a
// significand: none unused for the extended format, 11 for a double.
// Precondition: the top bit of significand is set.
//
// Returns the rounded significand shifted into the subnormal places, the
// format's integer bit being bit 63 - unused_bits: a carry into that bit gives
// the smallest normal. Unmasked, underflow is signalled on tininess alone,
// before anything else; masked, only for a tiny result that is inexact.
uint64_t RoundBelowNormal(int32_t exponent, uint64_t significand, uint64_t rest,
                          uint32_t unused_bits);

// Shifts (significand:rest) right by count bits; every bit shifted out of rest
// is kept as a sticky bit in its lowest place, which is all that rounding
// needs of them.
inline void ShiftRightSticky(uint64_t* significand, uint64_t* rest,
                             uint32_t count) {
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

}  // namespace nejvetsi::textio::internal

#endif  // NEJVETSI_TEXTIO_EXTENDED_ROUNDING_H_
