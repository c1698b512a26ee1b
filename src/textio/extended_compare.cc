#include "runtime/fpu.h"
#include "textio/extended_arithmetic.h"
#include "textio/extended_operands.h"
#include "textio/extended_rounding.h"

namespace nejvetsi::textio::internal {

// Operands of every kind: the classes, the conditions, and the order of the
// magnitudes normalised.
Ordering CompareGenerally(Extended a, Extended b) {
  const Kind kind_a = Classify(a);
  const Kind kind_b = Classify(b);
  if (kind_a == Kind::kUnsupported || kind_b == Kind::kUnsupported ||
      IsNan(kind_a) || IsNan(kind_b)) {
    ReportConditions(runtime::kInvalidOperation);
    return Ordering::kUnordered;
  }
  if (kind_a == Kind::kDenormal || kind_b == Kind::kDenormal) {
    ReportConditions(runtime::kDenormalOperand);
  }
  if (kind_a == Kind::kZero && kind_b == Kind::kZero) return Ordering::kEqual;
  // Magnitudes as (exponent, significand) pairs that order as the values do:
  // zero below everything, infinity above.
  struct Magnitude {
    int32_t exponent;
    uint64_t significand;
  };
  auto magnitude = [](Extended x, Kind kind) -> Magnitude {
    if (kind == Kind::kZero) return {INT32_MIN, 0};
    if (kind == Kind::kInfinity) return {Extended::kMaxExponent, 0};
    const Finite f = Normalise(x);
    return {f.exponent, f.significand};
  };
  const bool negative_a = a.negative() && kind_a != Kind::kZero;
  const bool negative_b = b.negative() && kind_b != Kind::kZero;
  if (negative_a != negative_b) {
    return negative_a ? Ordering::kLess : Ordering::kGreater;
  }
  const Magnitude m_a = magnitude(a, kind_a);
  const Magnitude m_b = magnitude(b, kind_b);
  if (m_a.exponent == m_b.exponent && m_a.significand == m_b.significand) {
    return Ordering::kEqual;
  }
  const bool a_larger =
      m_a.exponent > m_b.exponent ||
      (m_a.exponent == m_b.exponent && m_a.significand > m_b.significand);
  return a_larger != negative_a ? Ordering::kGreater : Ordering::kLess;
}

}  // namespace nejvetsi::textio::internal
