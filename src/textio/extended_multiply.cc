/*
 * Multiplies by forming the full 128-bit product of the significands and rounding it once. Pairs
 * of normal operands go straight to MultiplyFinite. Other pairs take the slower path, which
 * settles infinities and zeros and normalises what is left for that same routine.
 */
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
using internal::Kind;
using internal::Normalise;
using internal::ReportDenormalOperands;
using internal::RoundPack;
using internal::ScreenOperands;
using internal::SignedInfinity;
using internal::SignedZero;

inline Extended MultiplyFinite(Finite a, Finite b) {
  const Uint128 product = MultiplyWide(a.significand, b.significand);
  // Both significands lie in [2^63, 2^64): the product lies in [2^126,
  // 2^128), with its top bit in one of two places.
  const uint64_t low_place = (product.high >> 63) ^ 1;
  // Moves the product's top bit to bit 63 without a branch. The mask admits the top bit of the low
  // word only when low_place is 1, which avoids an undefined shift by 64.
  const uint64_t high =
      (product.high << low_place) | ((product.low >> 63) & low_place);
  const uint64_t low = product.low << low_place;
  // For 1 * 1 the product is 2^126, low_place is 1 and the exponent stays kBias; for 1.5 * 1.5
  // low_place is 0 and it becomes kBias + 1.
  const int32_t exponent =
      a.exponent + b.exponent - kBias + 1 - static_cast<int32_t>(low_place);
  return RoundPack(a.negative != b.negative, exponent, high, low);
}

[[gnu::noinline]] Extended MultiplySpecial(Extended a, Extended b) {
  const Kind kind_a = Classify(a);
  const Kind kind_b = Classify(b);
  Extended result;
  if (ScreenOperands(a, kind_a, b, kind_b, &result)) return result;
  ReportDenormalOperands(kind_a, kind_b);
  const bool negative = a.negative() != b.negative();
  if (kind_a == Kind::kInfinity || kind_b == Kind::kInfinity) {
    // Infinity times zero has no defined value, so this test must precede the infinite result.
    if (kind_a == Kind::kZero || kind_b == Kind::kZero) return Invalid();
    return SignedInfinity(negative);
  }
  if (kind_a == Kind::kZero || kind_b == Kind::kZero) {
    return SignedZero(negative);
  }
  return MultiplyFinite(Normalise(a), Normalise(b));
}

}  // namespace

// Aligned as Add is (extended_add.cc).
[[gnu::aligned(64)]] Extended Multiply(Extended a, Extended b) {
  if (BothNormal(a, b)) [[likely]] {
    return MultiplyFinite(FromNormal(a), FromNormal(b));
  }
  return MultiplySpecial(a, b);
}

}  // namespace nejvetsi::textio
