#include "runtime/fpu.h"
#include "textio/extended_arithmetic.h"
#include "textio/extended_operands.h"
#include "textio/extended_rounding.h"
#include "textio/wide_integer.h"

namespace nejvetsi::textio {
namespace {

using internal::BothNormal;
using internal::Classify;
using internal::Finite;
using internal::FromNormal;
using internal::Invalid;
using internal::kBias;
using internal::kHalf;
using internal::Kind;
using internal::Normalise;
using internal::ReportConditions;
using internal::ReportDenormalOperands;
using internal::RoundPack;
using internal::ScreenOperands;
using internal::SignedInfinity;
using internal::SignedZero;

// The quotient of the significands comes from DivideWide, or, when reciprocal
// is not 0, from the reciprocal of b's significand.
inline Extended DivideFinite(Finite a, Finite b, uint64_t reciprocal = 0) {
  // The quotient of the significands, scaled so that it lies in [2^63, 2^64):
  // (a * 2^63) / b when a >= b, (a * 2^64) / b otherwise.
  int32_t exponent = a.exponent - b.exponent + kBias;
  uint64_t high = a.significand;
  uint64_t low = 0;
  if (a.significand >= b.significand) {
    low = high << 63;
    high >>= 1;
  } else {
    --exponent;
  }
  uint64_t remainder;
  const uint64_t quotient =
      reciprocal != 0 ? DivideWideByReciprocal(high, low, b.significand,
                                               reciprocal, &remainder)
                      : DivideWide(high, low, b.significand, &remainder);
  // Rounding needs only where remainder / b lies against one half.
  uint64_t rest = 0;
  if (remainder != 0) {
    const uint64_t other = b.significand - remainder;
    rest = remainder > other    ? kHalf | (kHalf >> 1)
           : remainder == other ? kHalf
                                : kHalf >> 1;
  }
  return RoundPack(a.negative != b.negative, exponent, quotient, rest);
}

[[gnu::noinline]] Extended DivideSpecial(Extended a, Extended b) {
  const Kind kind_a = Classify(a);
  const Kind kind_b = Classify(b);
  Extended result;
  if (ScreenOperands(a, kind_a, b, kind_b, &result)) return result;
  const bool negative = a.negative() != b.negative();
  if (kind_b == Kind::kZero && kind_a != Kind::kInfinity) {
    // Zero divide comes first: a denormal dividend is not reported.
    if (kind_a == Kind::kZero) return Invalid();
    ReportConditions(runtime::kZeroDivide);
    return SignedInfinity(negative);
  }
  ReportDenormalOperands(kind_a, kind_b);
  if (kind_a == Kind::kInfinity) {
    return kind_b == Kind::kInfinity ? Invalid() : SignedInfinity(negative);
  }
  if (kind_b == Kind::kInfinity) return SignedZero(negative);
  if (kind_a == Kind::kZero) return SignedZero(negative);
  return DivideFinite(Normalise(a), Normalise(b));
}

}  // namespace

// Aligned as Add is (extended_add.cc).
[[gnu::aligned(64)]] Extended Divide(Extended a, Extended b) {
  if (BothNormal(a, b)) [[likely]] {
    return DivideFinite(FromNormal(a), FromNormal(b));
  }
  return DivideSpecial(a, b);
}

Extended DivideByInvariant(Extended a, Extended b, uint64_t reciprocal) {
  if (BothNormal(a, b)) [[likely]] {
    return DivideFinite(FromNormal(a), FromNormal(b), reciprocal);
  }
  return DivideSpecial(a, b);
}

}  // namespace nejvetsi::textio
