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
using internal::ReportPrecision;
using internal::RoundBelowNormal;
using internal::RoundKeptBits;
using internal::SignedInfinity;
using internal::SignedZero;

constexpr uint64_t kDoubleSign = uint64_t{1} << 63;
constexpr uint64_t kDoubleInfinity = 0x7FF0000000000000u;
constexpr uint64_t kDoubleQuietBit = uint64_t{1} << 51;
constexpr uint64_t kDoubleIndefinite = 0xFFF8000000000000u;
constexpr int32_t kDoubleBias = 1023;

// A normalised significand rounded to the 53 bits of a double, in the
// double's fields with the biased exponent exponent_below + 1: the top of the
// 53 bits, added into the exponent field, makes the one more. So the fields
// take a carry out of the 53 bits by themselves: a significand that rounds up
// to 2^53 gives 2^52 in the next binade, and one out of the largest binade
// gives the infinity's bits. No sign: the caller ors it in.
uint64_t RoundedDoubleBits(int32_t exponent_below, uint64_t significand) {
  return RoundKeptBits(significand, 0, 11,
                       static_cast<uint64_t>(exponent_below) << 52);
}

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
  // Below the top binade rounding cannot leave the normal range, so that the
  // increment needs no test.
  if (static_cast<uint32_t>(exponent - 1) < 0x7FD) [[likely]] {
    const uint64_t bits = RoundedDoubleBits(exponent - 1, f.significand);
    if ((f.significand & 0x7FF) != 0) ReportPrecision();
    return sign | bits;
  }
  if (exponent <= 0x7FE) {
    if (exponent < 1) return NarrowBelowNormal(sign, exponent, f.significand);
    // The top binade, where rounding may carry into the infinity's bits.
    const uint64_t bits = RoundedDoubleBits(exponent - 1, f.significand);
    if (bits < kDoubleInfinity) {
      if ((f.significand & 0x7FF) != 0) ReportPrecision();
      return sign | bits;
    }
  }
  // Overflow is never exact. Masked, rounding to nearest gives infinity.
  ReportConditions(runtime::kOverflow | runtime::kPrecision);
  return sign | kDoubleInfinity;
}

// Zeros, subnormals, infinities and NaNs. Out of line, so that the common
// path keeps nothing alive across a call.
[[gnu::noinline]] Extended WidenOther(uint64_t double_bits) {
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
  if (fraction == 0) return SignedZero(negative);
  // A subnormal double: fraction * 2^-1074, normal in the extended format.
  ReportConditions(runtime::kDenormalOperand);
  const int shift = CountLeadingZeros(fraction);
  return Extended::FromFields(negative,
                              static_cast<uint16_t>(kBias + 63 - 1074 - shift),
                              fraction << shift);
}

// Every value but the common case of NarrowToDouble. Out of line, so that
// the common path keeps nothing alive across a call.
[[gnu::noinline]] uint64_t NarrowOther(Extended a) {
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

}  // namespace

// A normal double is exact in the extended format, with no condition: its
// fraction goes below the integer bit and its exponent is rebased, with no
// branch but the one test of the exponent's range. Zeros, subnormals,
// infinities and NaNs are the rest.
Extended WidenDouble(uint64_t double_bits) {
  const uint32_t exponent = static_cast<uint32_t>(double_bits >> 52) & 0x7FF;
  if (exponent - 1 < 0x7FE) [[likely]] {
    return Extended(static_cast<uint16_t>(((double_bits >> 48) & 0x8000) |
                                          (exponent - kDoubleBias + kBias)),
                    Extended::kIntegerBit | (double_bits << 11));
  }
  return WidenOther(double_bits);
}

// A normal value of a double's normal range below its top binade is the
// common case: rounded with no test but that of the range, in the double's
// fields, a round-up carried into the exponent field (RoundedDoubleBits).
uint64_t NarrowToDouble(Extended a) {
  const uint64_t significand = a.significand();
  // The double's biased exponent for the same value, before rounding.
  const uint32_t exponent = uint32_t{a.biased_exponent()} - kBias + kDoubleBias;
  if (exponent - 1 < 0x7FD && (significand >> 63) != 0) [[likely]] {
    const uint64_t bits =
        RoundedDoubleBits(static_cast<int32_t>(exponent) - 1, significand);
    if ((significand & 0x7FF) != 0) ReportPrecision();
    return (uint64_t{a.sign_exponent()} >> 15 << 63) | bits;
  }
  return NarrowOther(a);
}

}  // namespace nejvetsi::textio
