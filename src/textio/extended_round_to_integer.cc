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
using internal::ReportPrecision;
using internal::RoundedSignificand;
using internal::RoundKeptBits;
using internal::RoundNormalised;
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
    ReportPrecision();
    return SignedZero(a.negative());
  }
  const uint64_t significand = a.significand();
  if (exponent == kBias - 1) {
    // In [0.5, 1) the integer part keeps no bit: its kept bits are 0, the
    // whole significand lies below its last place, and one half itself is a
    // tie that goes to the even zero.
    ReportPrecision();
    return RoundKeptBits(0, significand, 0) != 0
               ? Extended::FromFields(a.negative(), kBias, kHalf)
               : SignedZero(a.negative());
  }
  // The integer part is the top 64 - fraction_bits bits, 1 to 63 of them.
  const uint32_t fraction_bits = static_cast<uint32_t>(kBias + 63 - exponent);
  if ((significand << (64 - fraction_bits)) == 0) return a;
  const RoundedSignificand rounded = RoundNormalised(
      static_cast<uint32_t>(exponent), significand, 0, fraction_bits);
  ReportPrecision();
  return Extended::FromFields(a.negative(),
                              static_cast<uint16_t>(rounded.exponent),
                              rounded.significand);
}

}  // namespace nejvetsi::textio
