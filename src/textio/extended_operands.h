// What the extended operations share before any arithmetic: the classes of
// operands that the unit tells apart, the screening of invalid operands and
// NaNs, and the NaN that an operation returns.
//
// Used only by the extended arithmetic (one operation a file); not part of its
// interface. Everything here is inline so that each operation's file gets the
// code it would have had with these steps written in it.
#ifndef NEJVETSI_TEXTIO_EXTENDED_OPERANDS_H_
#define NEJVETSI_TEXTIO_EXTENDED_OPERANDS_H_

#include <cstdint>

#include "runtime/fpu.h"
#include "textio/extended.h"
#include "textio/extended_rounding.h"
#include "textio/wide_integer.h"

namespace nejvetsi::textio::internal {

inline constexpr int32_t kBias = Extended::kExponentBias;
inline constexpr uint64_t kQuietBit = uint64_t{1} << 62;

// The default result of an invalid operation, "real indefinite": a negative
// quiet NaN with nothing but the quiet bit in its fraction.
inline constexpr Extended kIndefinite(0xFFFF, 0xC000000000000000u);

// The operand classes that the unit tells apart. A pseudo-denormal (exponent
// field 0, integer bit set) counts as a denormal: the unit takes it at its
// value, 2^-16382 times its significand. Unnormals, pseudo-NaNs and
// pseudo-infinities are not valid operands on the 387 and later.
enum class Kind : uint8_t {
  kNormal,
  kZero,
  kDenormal,
  kInfinity,
  kQuietNan,
  kSignallingNan,
  kUnsupported,
};

inline Kind Classify(Extended x) {
  const uint16_t exponent = x.biased_exponent();
  const uint64_t significand = x.significand();
  const bool integer_bit = (significand >> 63) != 0;
  if (exponent == 0) return significand == 0 ? Kind::kZero : Kind::kDenormal;
  if (exponent == Extended::kMaxExponent) {
    if (!integer_bit) return Kind::kUnsupported;
    if ((significand << 1) == 0) return Kind::kInfinity;
    return (significand & kQuietBit) != 0 ? Kind::kQuietNan
                                          : Kind::kSignallingNan;
  }
  return integer_bit ? Kind::kNormal : Kind::kUnsupported;
}

inline bool IsNan(Kind kind) {
  return kind == Kind::kQuietNan || kind == Kind::kSignallingNan;
}

// The test of the fast paths: both operands normal, with the integer bit
// set.
inline bool BothNormal(Extended a, Extended b) {
  return a.IsNormal() && b.IsNormal();
}

// A finite non-zero value with its significand normalised (top bit set). A
// denormal gets an exponent below 1.
struct Finite {
  bool negative;
  int32_t exponent;
  uint64_t significand;
};

inline Finite FromNormal(Extended x) {
  return {x.negative(), x.biased_exponent(), x.significand()};
}

// Precondition: x is normal or denormal.
inline Finite Normalise(Extended x) {
  if (x.biased_exponent() != 0) return FromNormal(x);
  const int shift = CountLeadingZeros(x.significand());
  return {x.negative(), 1 - shift, x.significand() << shift};
}

constexpr Extended SignedZero(bool negative) {
  return Extended::FromFields(negative, 0, 0);
}
constexpr Extended SignedInfinity(bool negative) {
  return Extended::FromFields(negative, Extended::kMaxExponent,
                              Extended::kIntegerBit);
}

inline Extended Quieted(Extended x) {
  return Extended(x.sign_exponent(), x.significand() | kQuietBit);
}

// The NaN result of an operation with at least one NaN operand: a quiet NaN
// wins over a signalling one, between two of the same kind the larger
// significand wins, the positive one when the significands are equal, and
// the result is always quiet.
inline Extended PropagateNan(Extended a, Kind kind_a, Extended b, Kind kind_b) {
  if (IsNan(kind_a) && IsNan(kind_b)) {
    if (kind_a != kind_b) return Quieted(kind_a == Kind::kQuietNan ? a : b);
    if (a.significand() != b.significand()) {
      return Quieted(a.significand() > b.significand() ? a : b);
    }
    return Quieted(a.negative() ? b : a);
  }
  return Quieted(IsNan(kind_a) ? a : b);
}

// The checks that come before any arithmetic on two operands. Returns true
// with the result when an invalid operand or a NaN decides it. A denormal
// operand is then used at its value; the caller reports it, since a division
// by zero does not.
inline bool ScreenOperands(Extended a, Kind kind_a, Extended b, Kind kind_b,
                           Extended* result) {
  if (kind_a == Kind::kUnsupported || kind_b == Kind::kUnsupported) {
    ReportConditions(runtime::kInvalidOperation);
    *result = kIndefinite;
    return true;
  }
  if (IsNan(kind_a) || IsNan(kind_b)) {
    const bool signalling =
        kind_a == Kind::kSignallingNan || kind_b == Kind::kSignallingNan;
    ReportConditions(signalling ? runtime::kInvalidOperation : 0);
    *result = PropagateNan(a, kind_a, b, kind_b);
    return true;
  }
  return false;
}

inline void ReportDenormalOperands(Kind kind_a, Kind kind_b) {
  if (kind_a == Kind::kDenormal || kind_b == Kind::kDenormal) {
    ReportConditions(runtime::kDenormalOperand);
  }
}

// An invalid operation: reported, and real indefinite when it is masked.
inline Extended Invalid() {
  ReportConditions(runtime::kInvalidOperation);
  return kIndefinite;
}

}  // namespace nejvetsi::textio::internal

#endif  // NEJVETSI_TEXTIO_EXTENDED_OPERANDS_H_
