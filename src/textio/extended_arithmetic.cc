#include "textio/extended_arithmetic.h"

#include <algorithm>

#include "textio/extended_rounding.h"
#include "textio/fpu.h"
#include "textio/wide_integer.h"

namespace nejvetsi::textio {
namespace {

using detail::kHalf;
using detail::ReportConditions;
using detail::RoundPack;
using detail::RoundsUp;
using detail::ShiftRightSticky;

constexpr int32_t kBias = Extended::kExponentBias;
constexpr uint64_t kQuietBit = uint64_t{1} << 62;

// The default result of an invalid operation, "real indefinite": a negative
// quiet NaN with nothing but the quiet bit in its fraction.
constexpr Extended kIndefinite(0xFFFF, 0xC000000000000000u);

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

Kind Classify(Extended x) {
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

bool IsNan(Kind kind) {
  return kind == Kind::kQuietNan || kind == Kind::kSignallingNan;
}

// The test of the fast paths: both operands normal, with the integer bit
// set.
inline bool BothNormal(Extended a, Extended b) {
  return static_cast<uint16_t>(a.biased_exponent() - 1) < 0x7FFEu &&
         (a.significand() >> 63) != 0 &&
         static_cast<uint16_t>(b.biased_exponent() - 1) < 0x7FFEu &&
         (b.significand() >> 63) != 0;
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
Finite Normalise(Extended x) {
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

Extended Quieted(Extended x) {
  return Extended(x.sign_exponent(), x.significand() | kQuietBit);
}

// The NaN result of an operation with at least one NaN operand: a quiet NaN
// wins over a signalling one, between two of the same kind the larger
// significand wins, the positive one when the significands are equal, and
// the result is always quiet.
Extended PropagateNan(Extended a, Kind kind_a, Extended b, Kind kind_b) {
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
bool ScreenOperands(Extended a, Kind kind_a, Extended b, Kind kind_b,
                    Extended* result) {
  if (kind_a == Kind::kUnsupported || kind_b == Kind::kUnsupported) {
    ReportConditions(kInvalidOperation);
    *result = kIndefinite;
    return true;
  }
  if (IsNan(kind_a) || IsNan(kind_b)) {
    const bool signalling =
        kind_a == Kind::kSignallingNan || kind_b == Kind::kSignallingNan;
    ReportConditions(signalling ? kInvalidOperation : 0);
    *result = PropagateNan(a, kind_a, b, kind_b);
    return true;
  }
  return false;
}

void ReportDenormalOperands(Kind kind_a, Kind kind_b) {
  if (kind_a == Kind::kDenormal || kind_b == Kind::kDenormal) {
    ReportConditions(kDenormalOperand);
  }
}

Extended Invalid() {
  ReportConditions(kInvalidOperation);
  return kIndefinite;
}

// ---- Addition ----

// The sum of two finite non-zero values, each given as its sign (0 or 1), its
// exponent (below 1 for a denormal) and its normalised significand. Only the
// operands that the common path of AddOrSubtract leaves come here: a
// denormal, an exponent next to the ends of the range, a difference of values
// at most one binade apart, or operands very far apart. These are rare, so
// the masks by which the operands decide (which one is larger, how far apart
// they are, whether the signs agree) are not there for speed: they give one
// straight path through all these cases.
inline Extended AddFinite(uint32_t sign_a, int32_t exponent_a,
                          uint64_t significand_a, uint32_t sign_b,
                          int32_t exponent_b, uint64_t significand_b) {
  // Step 1: order by magnitude, (exponent:significand) compared as one
  // number; swap is all ones when b is the larger.
  const int32_t difference = exponent_a - exponent_b;
  const uint64_t swap = static_cast<uint64_t>(
      (static_cast<int64_t>(difference) -
       static_cast<int64_t>(significand_a < significand_b)) >>
      63);
  const uint64_t exchange = (significand_a ^ significand_b) & swap;
  const uint64_t large = significand_a ^ exchange;
  const uint64_t small = significand_b ^ exchange;
  const int32_t swap32 = static_cast<int32_t>(swap);
  const int32_t exponent = exponent_a - (difference & swap32);
  const uint32_t sign =
      sign_a ^ ((sign_a ^ sign_b) & static_cast<uint32_t>(swap));

  // Step 2: place the larger significand one bit down in 128 bits, so that
  // a sum cannot carry out, and align the smaller one below it. Past 66
  // places the smaller is a sticky bit below a quarter of the last place
  // whatever its distance, so the shift is capped at 127 to keep every shift
  // below 128.
  const Uint128 large_wide = {large >> 1, large << 63};
  const uint32_t distance =
      std::min(static_cast<uint32_t>((difference ^ swap32) - swap32) + 1, 127u);
  const uint32_t place = distance & 63;
  const uint64_t shifted = small >> place;
  // The bits that shifted drops, at the top of a word (0 for place 0).
  const uint64_t dropped = (small << 1) << (63 - place);
  const uint64_t far = 0 - static_cast<uint64_t>(distance >> 6);
  const uint64_t far_low = shifted | static_cast<uint64_t>(dropped != 0);
  const Uint128 small_wide = {shifted & ~far,
                              dropped ^ ((dropped ^ far_low) & far)};

  // Step 3: add, or subtract by adding the two's complement. When the
  // smaller operand lost bits to the sticky one, a difference stays strictly
  // between the same two neighbours of the rounding grid as the exact one,
  // which is all that rounding needs.
  const uint64_t subtract = 0 - static_cast<uint64_t>(sign_a ^ sign_b);
  Uint128 sum = AddOrSubtractWide(large_wide, small_wide, subtract);

  // Step 4: normalise: the sum has its top bit in one of the top two places,
  // a difference may have lost more.
  int32_t result_exponent = exponent + 1;
  if (sum.high == 0) [[unlikely]] {
    // Only a difference at distance 0 or 1, where the shift was exact. Equal
    // magnitudes cancel to +0 under rounding to nearest.
    if (sum.low == 0) return Extended();
    sum = {sum.low, 0};
    result_exponent -= 64;
  }
  const int shift = CountLeadingZeros(sum.high);
  sum = ShiftLeftWide(sum, shift);
  return RoundPack(sign != 0, result_exponent - shift, sum.high, sum.low);
}

inline Extended AddFinite(Finite a, Finite b) {
  return AddFinite(a.negative, a.exponent, a.significand, b.negative,
                   b.exponent, b.significand);
}

[[gnu::noinline]] Extended AddSpecial(Extended a, Extended b, bool subtract) {
  const Kind kind_a = Classify(a);
  const Kind kind_b = Classify(b);
  Extended result;
  if (ScreenOperands(a, kind_a, b, kind_b, &result)) return result;
  ReportDenormalOperands(kind_a, kind_b);
  // A NaN is returned as it is, so the sign of b is flipped only here.
  if (subtract) b = Negate(b);
  if (kind_a == Kind::kInfinity || kind_b == Kind::kInfinity) {
    if (kind_a == kind_b) return a.negative() == b.negative() ? a : Invalid();
    return kind_a == Kind::kInfinity ? a : b;
  }
  if (kind_a == Kind::kZero && kind_b == Kind::kZero) {
    // The sum of two zeros is -0 only when both are -0.
    return SignedZero(a.negative() && b.negative());
  }
  // A zero leaves the other operand, repacked (a pseudo-denormal becomes
  // normal, a denormal stays one).
  if (kind_a == Kind::kZero || kind_b == Kind::kZero) {
    const Finite other = Normalise(kind_a == Kind::kZero ? b : a);
    return RoundPack(other.negative, other.exponent, other.significand, 0);
  }
  return AddFinite(Normalise(a), Normalise(b));
}

// ---- Multiplication ----

inline Extended MultiplyFinite(Finite a, Finite b) {
  const Uint128 product = MultiplyWide(a.significand, b.significand);
  // Both significands lie in [2^63, 2^64): the product lies in [2^126,
  // 2^128), with its top bit in one of two places.
  const uint64_t low_place = (product.high >> 63) ^ 1;
  const uint64_t high =
      (product.high << low_place) | ((product.low >> 63) & low_place);
  const uint64_t low = product.low << low_place;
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
    if (kind_a == Kind::kZero || kind_b == Kind::kZero) return Invalid();
    return SignedInfinity(negative);
  }
  if (kind_a == Kind::kZero || kind_b == Kind::kZero) {
    return SignedZero(negative);
  }
  return MultiplyFinite(Normalise(a), Normalise(b));
}

// ---- Division ----

inline Extended DivideFinite(Finite a, Finite b) {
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
  const uint64_t quotient = DivideWide(high, low, b.significand, &remainder);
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
    ReportConditions(kZeroDivide);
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

// ---- Conversion to double ----

constexpr uint64_t kDoubleSign = uint64_t{1} << 63;
constexpr uint64_t kDoubleInfinity = 0x7FF0000000000000u;
constexpr uint64_t kDoubleQuietBit = uint64_t{1} << 51;
constexpr uint64_t kDoubleIndefinite = 0xFFF8000000000000u;
constexpr int32_t kDoubleBias = 1023;

uint64_t NarrowFinite(Finite f) {
  const uint64_t sign = f.negative ? kDoubleSign : 0;
  // The double's biased exponent for the same value, before rounding.
  const int32_t exponent = f.exponent - kBias + kDoubleBias;
  if (exponent >= 0x7FF) {
    ReportConditions(kOverflow | kPrecision);
    return sign | kDoubleInfinity;
  }
  uint64_t kept = f.significand;
  uint64_t rest = 0;
  if (exponent >= 1) {
    ShiftRightSticky(&kept, &rest, 11);
    const uint64_t bits = (static_cast<uint64_t>(exponent - 1) << 52) + kept +
                          (RoundsUp(kept, rest) ? 1 : 0);
    if (bits >= kDoubleInfinity) {
      ReportConditions(kOverflow | kPrecision);
      return sign | kDoubleInfinity;
    }
    ReportConditions(rest != 0 ? kPrecision : 0);
    return sign | bits;
  }
  // Below the normal range the value is rounded once, straight to the last
  // place of the subnormal format. Tiny as for the extended format: only 53
  // ones just below the smallest normal can round out of the tiny range.
  const bool tiny =
      !(exponent == 0 && (f.significand >> 11) == (uint64_t{1} << 53) - 1 &&
        (f.significand << 53) >= kHalf);
  if (tiny && (CurrentFpu().control_word & kUnderflow) == 0) {
    ReportConditions(kUnderflow);
  }
  ShiftRightSticky(&kept, &rest, static_cast<uint32_t>(12 - exponent));
  // A carry into bit 52 gives the smallest normal, exponent field 1.
  const uint64_t bits = kept + (RoundsUp(kept, rest) ? 1 : 0);
  if (rest != 0) ReportConditions(tiny ? kUnderflow | kPrecision : kPrecision);
  return sign | bits;
}

// Everything that the common path of AddOrSubtract leaves: operands that are
// not both normal or lie next to the ends of the range, a difference of
// values at most one binade apart, and operands very far apart.
[[gnu::noinline]] Extended AddRare(Extended a, Extended b, bool subtract) {
  if (BothNormal(a, b)) {
    return AddFinite(a.sign_exponent() >> 15, a.biased_exponent(),
                     a.significand(), (b.sign_exponent() >> 15) ^ subtract,
                     b.biased_exponent(), b.significand());
  }
  return AddSpecial(a, b, subtract);
}

// The two selections of AddOrSubtract on which varied operands decide. They
// must be conditional moves: as branches they would be mispredicted half the
// time, and the compiler, told so, still prefers branches here.
#if defined(__x86_64__) && defined(NEJVETSI_HAVE_INT128)

// Exchanges the operands (significands, sign-and-exponent words) when b has
// the larger exponent. The outputs are early-clobbered: an input may hold the
// same value as an output and would otherwise share its register.
inline void OrderByExponent(uint32_t exponent_a, uint32_t exponent_b,
                            uint64_t* large, uint64_t* small,
                            uint32_t* sign_exponent, uint32_t sign_exponent_b) {
  const uint64_t significand_a = *large;
  const uint64_t significand_b = *small;
  __asm__(
      "cmpl %[b], %[a]\n\t"
      "cmovbq %[sb], %[large]\n\t"
      "cmovbq %[sa], %[small]\n\t"
      "cmovbl %[seb], %[se]"
      : [large] "+&r"(*large), [small] "+&r"(*small), [se] "+&r"(*sign_exponent)
      : [a] "r"(exponent_a), [b] "r"(exponent_b), [sa] "r"(significand_a),
        [sb] "r"(significand_b), [seb] "r"(sign_exponent_b)
      : "cc");
}

// The smaller significand aligned below the larger: (shifted, dropped) when
// the shift is below 64, otherwise (0, shifted with the sticky bit).
inline Uint128 AlignFar(uint32_t shift, uint64_t shifted, uint64_t dropped,
                        uint64_t sticky) {
  uint64_t high = shifted;
  uint64_t low = dropped;
  const uint64_t far_low = shifted | sticky;
  const uint64_t zero = 0;
  __asm__(
      "cmpl $64, %[shift]\n\t"
      "cmovaeq %[zero], %[high]\n\t"
      "cmovaeq %[far_low], %[low]"
      : [high] "+&r"(high), [low] "+&r"(low)
      : [shift] "r"(shift), [zero] "r"(zero), [far_low] "r"(far_low)
      : "cc");
  return {high, low};
}

#else

inline void OrderByExponent(uint32_t exponent_a, uint32_t exponent_b,
                            uint64_t* large, uint64_t* small,
                            uint32_t* sign_exponent, uint32_t sign_exponent_b) {
  const uint32_t swap = 0 - static_cast<uint32_t>(exponent_a < exponent_b);
  const uint64_t exchange =
      (*large ^ *small) & (0 - static_cast<uint64_t>(swap & 1));
  *large ^= exchange;
  *small ^= exchange;
  *sign_exponent ^= (*sign_exponent ^ sign_exponent_b) & swap;
}

inline Uint128 AlignFar(uint32_t shift, uint64_t shifted, uint64_t dropped,
                        uint64_t sticky) {
  const uint64_t far = 0 - static_cast<uint64_t>(shift >> 6);
  return {shifted & ~far, dropped ^ ((dropped ^ (shifted | sticky)) & far)};
}

#endif

// The sum of a and b, or their difference when flip is 0x8000 (the sign bit
// of b). The common case, both normal and far from the ends of the range, is
// a sum or a difference of values at least two binades apart: it loses at
// most one leading bit, and so needs no branch on the operands and no range
// check when rounding.
inline Extended AddOrSubtract(Extended a, Extended b, uint32_t flip) {
  const uint32_t sign_exponent_a = a.sign_exponent();
  const uint32_t sign_exponent_b = b.sign_exponent() ^ flip;
  const uint64_t significand_a = a.significand();
  const uint64_t significand_b = b.significand();
  const uint32_t exponent_a = sign_exponent_a & 0x7FFF;
  const uint32_t exponent_b = sign_exponent_b & 0x7FFF;
  const int32_t signed_distance = static_cast<int32_t>(exponent_a - exponent_b);
  const int32_t below = signed_distance >> 31;
  const uint32_t distance =
      static_cast<uint32_t>((signed_distance ^ below) - below);
  const uint32_t opposite = (sign_exponent_a ^ sign_exponent_b) & 0x8000u;
  // The result, before rounding, lies at most one binade above and two below
  // the larger operand: exponents 2 to 7FFC keep it in the range that needs
  // no check when rounding. A difference at distance 0 or 1 may cancel any
  // number of leading bits; from a distance of 127 on the smaller operand is
  // no more than a sticky bit: the distances left are 0 (2 for a difference)
  // to 126, one unsigned comparison. Each test is a branch that the common
  // case never takes, made before the operands are ordered so that they need
  // not be kept for the rare path.
  const uint32_t nearest = opposite >> 14;
  if (exponent_a - 2 > 0x7FFAu || exponent_b - 2 > 0x7FFAu ||
      static_cast<int64_t>(significand_a & significand_b) >= 0 ||
      distance - nearest > 126 - nearest) [[unlikely]] {
    return AddRare(a, b, flip != 0);
  }
  // Ordered by exponent, the larger first.
  uint64_t large = significand_a;
  uint64_t small = significand_b;
  uint32_t sign_exponent = sign_exponent_a;
  OrderByExponent(exponent_a, exponent_b, &large, &small, &sign_exponent,
                  sign_exponent_b);

  // In 128 bits, the larger significand one bit down for a sum, so that it
  // cannot carry out, and at the top for a difference, which here loses at
  // most its leading bit: either way the result has its top bit in one of
  // the top two places. The smaller is aligned below it. Once it lies wholly
  // in the low word, the bits it drops matter only where it drops one (a
  // shift of 65), so that its lowest bit serves as the sticky bit: at 64 it
  // is kept anyway, and further on the smaller is nonzero and too small for
  // its lowest bits to change the rounding (below half the last place of a
  // sum, below a quarter of that of a difference).
  const uint32_t difference = opposite >> 15;
  const uint64_t subtract = 0 - static_cast<uint64_t>(difference);
  const uint32_t shift = distance + (difference ^ 1);
  const uint64_t shifted = small >> (shift & 63);
  const uint64_t dropped = (small << 1) << (63 - (shift & 63));
  const Uint128 small_wide = AlignFar(shift, shifted, dropped, small & 1);
  // A difference as the complement of the sum of the smaller and the
  // complement of the larger, whose low word is then all ones.
  const Uint128 large_wide = {(large >> (difference ^ 1)) ^ subtract,
                              (large << 63) | subtract};
  const Uint128 complemented = AddWide(large_wide, small_wide);
  const Uint128 sum = {complemented.high ^ subtract,
                       complemented.low ^ subtract};

  const uint32_t lost = static_cast<uint32_t>(~sum.high >> 63);
  const uint64_t significand = (sum.high << lost) | ((sum.low >> 63) & lost);
  const uint64_t rest = sum.low << lost;
  return detail::PackInRange(sign_exponent & 0x8000u,
                             (sign_exponent & 0x7FFFu) + 1 - difference - lost,
                             significand, rest);
}

}  // namespace

Extended Add(Extended a, Extended b) { return AddOrSubtract(a, b, 0); }

Extended Subtract(Extended a, Extended b) {
  return AddOrSubtract(a, b, 0x8000u);
}

Extended Multiply(Extended a, Extended b) {
  if (BothNormal(a, b)) [[likely]] {
    return MultiplyFinite(FromNormal(a), FromNormal(b));
  }
  return MultiplySpecial(a, b);
}

Extended Divide(Extended a, Extended b) {
  if (BothNormal(a, b)) [[likely]] {
    return DivideFinite(FromNormal(a), FromNormal(b));
  }
  return DivideSpecial(a, b);
}

Extended RoundToInteger(Extended a) {
  switch (Classify(a)) {
    case Kind::kNormal:
      break;
    case Kind::kZero:
    case Kind::kInfinity:
      return a;
    case Kind::kDenormal:
      // Far below one half: a signed zero.
      ReportConditions(kDenormalOperand);
      ReportConditions(kPrecision);
      return SignedZero(a.negative());
    case Kind::kQuietNan:
      return a;
    case Kind::kSignallingNan:
      ReportConditions(kInvalidOperation);
      return Quieted(a);
    case Kind::kUnsupported:
      return Invalid();
  }
  const int32_t exponent = a.biased_exponent();
  // From 2^63 on every value is an integer.
  if (exponent >= kBias + 63) return a;
  if (exponent < kBias - 1) {
    ReportConditions(kPrecision);
    return SignedZero(a.negative());
  }
  const uint32_t fraction_bits = static_cast<uint32_t>(kBias + 63 - exponent);
  const uint64_t significand = a.significand();
  if (fraction_bits == 64) {
    // In [0.5, 1): one half itself is a tie and goes to the even zero.
    ReportConditions(kPrecision);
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
  ReportConditions(kPrecision);
  return Extended::FromFields(a.negative(),
                              static_cast<uint16_t>(result_exponent), integer);
}

Ordering Compare(Extended a, Extended b) {
  const Kind kind_a = Classify(a);
  const Kind kind_b = Classify(b);
  if (kind_a == Kind::kUnsupported || kind_b == Kind::kUnsupported ||
      IsNan(kind_a) || IsNan(kind_b)) {
    ReportConditions(kInvalidOperation);
    return Ordering::kUnordered;
  }
  if (kind_a == Kind::kDenormal || kind_b == Kind::kDenormal) {
    ReportConditions(kDenormalOperand);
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

Extended FromInteger(int64_t value) {
  // The magnitude taken unsigned, so that INT64_MIN has one too: 2^63.
  const bool negative = value < 0;
  const Extended magnitude =
      FromUnsigned(negative ? 0 - static_cast<uint64_t>(value)
                            : static_cast<uint64_t>(value));
  return negative ? Negate(magnitude) : magnitude;
}

Extended WidenDouble(uint64_t double_bits) {
  const bool negative = (double_bits >> 63) != 0;
  const int32_t exponent = static_cast<int32_t>((double_bits >> 52) & 0x7FF);
  const uint64_t fraction = double_bits & ((uint64_t{1} << 52) - 1);
  if (exponent == 0x7FF) {
    if (fraction == 0) return SignedInfinity(negative);
    uint64_t significand = Extended::kIntegerBit | (fraction << 11);
    if ((fraction & kDoubleQuietBit) == 0) {
      ReportConditions(kInvalidOperation);
      significand |= kQuietBit;
    }
    return Extended::FromFields(negative, Extended::kMaxExponent, significand);
  }
  if (exponent == 0) {
    if (fraction == 0) return SignedZero(negative);
    // A subnormal double: fraction * 2^-1074, normal in the extended format.
    ReportConditions(kDenormalOperand);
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
      ReportConditions(kInvalidOperation);
      [[fallthrough]];
    case Kind::kQuietNan:
      // The top of the fraction is kept, and the result is quiet.
      return sign | kDoubleInfinity | kDoubleQuietBit |
             ((a.significand() >> 11) & ((uint64_t{1} << 52) - 1));
    case Kind::kUnsupported:
      ReportConditions(kInvalidOperation);
      return kDoubleIndefinite;
  }
  return kDoubleIndefinite;
}

}  // namespace nejvetsi::textio
