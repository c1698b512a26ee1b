#include "runtime/fpu.h"
#include "textio/extended_arithmetic.h"
#include "textio/extended_operands.h"
#include "textio/extended_rounding.h"

namespace nejvetsi::textio {
namespace {

using internal::Classify;
using internal::Invalid;
using internal::kBias;
using internal::kHalf;
using internal::Kind;
using internal::Quieted;
using internal::ReportConditions;
using internal::SignedZero;

}  // namespace

Extended RoundToInteger(Extended a) {
  switch (Classify(a)) {
    case Kind::kNormal:
      break;
    case Kind::kZero:
    case Kind::kInfinity:
      return a;
    case Kind::kDenormal:
      // Far below one half: a signed zero.
      ReportConditions(runtime::kDenormalOperand);
      ReportConditions(runtime::kPrecision);
      return SignedZero(a.negative());
    case Kind::kQuietNan:
      return a;
    case Kind::kSignallingNan:
      ReportConditions(runtime::kInvalidOperation);
      return Quieted(a);
    case Kind::kUnsupported:
      return Invalid();
  }
  const int32_t exponent = a.biased_exponent();
  // From 2^63 on every value is an integer.
  if (exponent >= kBias + 63) return a;
  if (exponent < kBias - 1) {
    ReportConditions(runtime::kPrecision);
    return SignedZero(a.negative());
  }
  const uint32_t fraction_bits = static_cast<uint32_t>(kBias + 63 - exponent);
  const uint64_t significand = a.significand();
  if (fraction_bits == 64) {
    // In [0.5, 1): one half itself is a tie and goes to the even zero.
    ReportConditions(runtime::kPrecision);
    return significand > kHalf
               ? Extended::FromFields(a.negative(), kBias, kHalf)
               : SignedZero(a.negative());
  }
  const uint64_t unit = uint64_t{1} << fraction_bits;
  const uint64_t fraction = significand & (unit - 1);
  if (fraction == 0) return a;
  // The fraction compared with one half, ties to an even integer part.
  const uint64_t half = unit >> 1;
  const bool up = fraction > half - ((significand >> fraction_bits) & 1);
  uint64_t integer = (significand & ~(unit - 1)) + (up ? unit : 0);
  int32_t result_exponent = exponent;
  if (integer == 0) {
    integer = kHalf;
    ++result_exponent;
  }
  ReportConditions(runtime::kPrecision);
  return Extended::FromFields(a.negative(),
                              static_cast<uint16_t>(result_exponent), integer);
}

}  // namespace nejvetsi::textio
