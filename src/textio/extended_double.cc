#include "runtime/fpu.h"
#include "textio/extended_arithmetic.h"
#include "textio/extended_operands.h"
#include "textio/extended_rounding.h"
#include "textio/wide_integer.h"

namespace nejvetsi::textio {
namespace {

using internal::Classify;
using internal::Finite;
using internal::FromNormal;
using internal::kBias;
using internal::Kind;
using internal::kQuietBit;
using internal::Normalise;
using internal::ReportConditions;
using internal::RoundBelowNormal;
using internal::RoundsUp;
using internal::ShiftRightSticky;
using internal::SignedInfinity;
using internal::SignedZero;

constexpr uint64_t kDoubleSign = uint64_t{1} << 63;
constexpr uint64_t kDoubleInfinity = 0x7FF0000000000000u;
constexpr uint64_t kDoubleQuietBit = uint64_t{1} << 51;
constexpr uint64_t kDoubleIndefinite = 0xFFF8000000000000u;
constexpr int32_t kDoubleBias = 1023;

// Below the normal range the value is rounded once, straight to the last
// place of the subnormal format, as every format's underflow is. A carry into
// bit 52 gives the smallest normal, exponent field 1. Out of line, so that the
// common path keeps nothing alive across a call.
[[gnu::noinline]] uint64_t NarrowBelowNormal(uint64_t sign, int32_t exponent,
                                             uint64_t significand) {
  return sign | RoundBelowNormal(exponent, significand, 0, 11);
}

uint64_t NarrowFinite(Finite f) {
  const uint64_t sign = f.negative ? kDoubleSign : 0;
  // The double's biased exponent for the same value, before rounding.
  const int32_t exponent = f.exponent - kBias + kDoubleBias;
  if (exponent >= 0x7FF) {
    ReportConditions(runtime::kOverflow | runtime::kPrecision);
    return sign | kDoubleInfinity;
  }
  if (exponent >= 1) {
    uint64_t kept = f.significand;
    uint64_t rest = 0;
    ShiftRightSticky(&kept, &rest, 11);
    const uint64_t bits = (static_cast<uint64_t>(exponent - 1) << 52) + kept +
                          (RoundsUp(kept, rest) ? 1 : 0);
    if (bits >= kDoubleInfinity) {
      ReportConditions(runtime::kOverflow | runtime::kPrecision);
      return sign | kDoubleInfinity;
    }
    ReportConditions(rest != 0 ? runtime::kPrecision : 0);
    return sign | bits;
  }
  return NarrowBelowNormal(sign, exponent, f.significand);
}

}  // namespace

Extended WidenDouble(uint64_t double_bits) {
  const bool negative = (double_bits >> 63) != 0;
  const int32_t exponent = static_cast<int32_t>((double_bits >> 52) & 0x7FF);
  const uint64_t fraction = double_bits & ((uint64_t{1} << 52) - 1);
  if (exponent == 0x7FF) {
    if (fraction == 0) return SignedInfinity(negative);
    uint64_t significand = Extended::kIntegerBit | (fraction << 11);
    if ((fraction & kDoubleQuietBit) == 0) {
      ReportConditions(runtime::kInvalidOperation);
      significand |= kQuietBit;
    }
    return Extended::FromFields(negative, Extended::kMaxExponent, significand);
  }
  if (exponent == 0) {
    if (fraction == 0) return SignedZero(negative);
    // A subnormal double: fraction * 2^-1074, normal in the extended format.
    ReportConditions(runtime::kDenormalOperand);
    const int shift = CountLeadingZeros(fraction);
    return Extended::FromFields(
        negative, static_cast<uint16_t>(kBias + 63 - 1074 - shift),
        fraction << shift);
  }
  return Extended::FromFields(
      negative, static_cast<uint16_t>(exponent - kDoubleBias + kBias),
      Extended::kIntegerBit | (fraction << 11));
}

uint64_t NarrowToDouble(Extended a) {
  const uint64_t sign = a.negative() ? kDoubleSign : 0;
  switch (Classify(a)) {
    case Kind::kNormal:
      return NarrowFinite(FromNormal(a));
    case Kind::kDenormal:
      return NarrowFinite(Normalise(a));
    case Kind::kZero:
      return sign;
    case Kind::kInfinity:
      return sign | kDoubleInfinity;
    case Kind::kSignallingNan:
      ReportConditions(runtime::kInvalidOperation);
      [[fallthrough]];
    case Kind::kQuietNan:
      // The top of the fraction is kept, and the result is quiet.
      return sign | kDoubleInfinity | kDoubleQuietBit |
             ((a.significand() >> 11) & ((uint64_t{1} << 52) - 1));
    case Kind::kUnsupported:
      ReportConditions(runtime::kInvalidOperation);
      return kDoubleIndefinite;
  }
  return kDoubleIndefinite;
}

}  // namespace nejvetsi::textio
