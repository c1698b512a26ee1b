// The one place where an exact result becomes an extended value (or a
// double, or an integer part): rounding to nearest with ties to even at the
// format's width (RoundKeptBits; RoundNormalised, which also takes the carry
// into the next binade), with gradual underflow and overflow (RoundPack,
// RoundBelowNormal), and the report of the conditions the operation met to
// the floating-point unit (fpu.h).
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

// 1 when kept, the bits a format keeps, rounds up to nearest, ties to even,
// where round_bits holds the bits below its last place, the first of them in
// its top bit; otherwise 0. The one ties-to-even decision of the arithmetic:
// RoundKeptBits is its only caller.
constexpr uint64_t RoundingIncrement(uint64_t kept, uint64_t round_bits) {
  // round_bits + 2^63 - 1 + (last bit) carries exactly when round_bits is
  // above one half, or is one half and kept is odd. The carry is the
  // increment.
  uint64_t sum;
  return __builtin_add_overflow(round_bits, (kHalf - 1) + (kept & 1), &sum) ? 1
                                                                            : 0;
}

// The rounding step of every format: (significand + rest / 2^64) rounded to
// nearest, ties to even, at the last place of a format that keeps the top
// 64 - unused_bits bits of significand (unused_bits 0 to 63: 0 for the
// extended format, 11 for a double, and any of them for the integer part
// that RoundToInteger keeps). The bits below that place, the low unused_bits
// of significand and then rest, decide; rest is only a sticky bit when
// unused_bits is not 0.
//
// Returns the kept bits shifted down to the lowest places, plus the
// increment, plus above: the fields of a packed format above its kept bits,
// so that a carry out of them runs on into those fields (a double's exponent
// field, its integer bit added in as the one more). A carry out of the kept
// bits gives 2^(64 - unused_bits), or 0 when unused_bits is 0. Inline: a
// caller's constant width folds to the few instructions of its own case,
// the increment a carry added in without a branch. Constexpr, so that a table
// of roundings (decimal_accumulator.h) is made by this very step.
constexpr uint64_t RoundKeptBits(uint64_t significand, uint64_t rest,
                                 uint32_t unused_bits, uint64_t above = 0) {
  // The fields come first: added after the increment, they make g++ 12 turn
  // the carry into a number and add that, two instructions more.
  if (unused_bits == 0) {
    return above + significand + RoundingIncrement(significand, rest);
  }
  const uint64_t kept = significand >> unused_bits;
  const uint64_t round_bits =
      (significand << (64 - unused_bits)) | (rest != 0 ? 1 : 0);
  return above + kept + RoundingIncrement(kept, round_bits);
}

// A significand and its biased exponent, as RoundNormalised gives them.
struct RoundedSignificand {
  uint32_t exponent;
  uint64_t significand;
};

// A normalised value (the top bit of significand set) rounded at its width,
// as RoundKeptBits does, and kept in place: the significand with its unused
// bits clear, and still normalised, since a carry out of the top place gives
// 2^63 in the next binade (exponent one more). The exponent is not checked
// against any range; the caller packs the result.
inline RoundedSignificand RoundNormalised(uint32_t exponent,
                                          uint64_t significand, uint64_t rest,
                                          uint32_t unused_bits) {
  uint64_t rounded = RoundKeptBits(significand, rest, unused_bits)
                     << unused_bits;
  if (rounded == 0) [[unlikely]] {
    // A carry out of the top bit: the value is 2^64, that is 2^63 in the
    // next binade.
    rounded = kHalf;
    ++exponent;
  }
  return {exponent, rounded};
}

// The value (significand + rest / 2^64) * 2^(exponent - 16383 - 63), negative
// when sign is 8000 (otherwise 0), rounded, packed and reported, where
// rounding cannot leave the normal range: exponent lies in 1 to 7FFD.
// Precondition: the top bit of significand is set. The sign joins the
// exponent only when packing: joined before the rounding, it made the
// multiplication measurably slower.
inline Extended PackInRange(uint32_t sign, uint32_t exponent,
                            uint64_t significand, uint64_t rest) {
  const RoundedSignificand rounded =
      RoundNormalised(exponent, significand, rest, 0);
  if (rest != 0) ReportPrecision();
  return Extended(static_cast<uint16_t>(sign | rounded.exponent),
                  rounded.significand);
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

}  // namespace nejvetsi::textio::internal

#endif  // NEJVETSI_TEXTIO_EXTENDED_ROUNDING_H_
