#include <algorithm>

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
using internal::Invalid;
using internal::Kind;
using internal::Normalise;
using internal::PackInRange;
using internal::ReportDenormalOperands;
using internal::RoundPack;
using internal::ScreenOperands;
using internal::SignedZero;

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
  // First, what the common path cannot take goes to AddRare. The result,
  // before rounding, lies at most one binade above and two below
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
  // Step 1: order by exponent, the larger first.
  uint64_t large = significand_a;
  uint64_t small = significand_b;
  uint32_t sign_exponent = sign_exponent_a;
  OrderByExponent(exponent_a, exponent_b, &large, &small, &sign_exponent,
                  sign_exponent_b);

  // Step 2: in 128 bits, the larger significand one bit down for a sum, so
  // that it cannot carry out, and at the top for a difference, which here
  // loses at most its leading bit: either way the result has its top bit in
  // one of the top two places. The smaller is aligned below it. Once it lies
  // wholly in the low word, the bits it drops matter only where it drops one
  // (a shift of 65), so that its lowest bit serves as the sticky bit: at 64
  // it is kept anyway, and further on the smaller is nonzero and too small
  // for its lowest bits to change the rounding (below half the last place of
  // a sum, below a quarter of that of a difference).
  const uint32_t difference = opposite >> 15;
  const uint64_t subtract = 0 - static_cast<uint64_t>(difference);
  const uint32_t shift = distance + (difference ^ 1);
  const uint64_t shifted = small >> (shift & 63);
  const uint64_t dropped = (small << 1) << (63 - (shift & 63));
  const Uint128 small_wide = AlignFar(shift, shifted, dropped, small & 1);
  // Step 3: add, or subtract as the complement of the sum of the smaller and
  // the complement of the larger, whose low word is then all ones.
  const Uint128 large_wide = {(large >> (difference ^ 1)) ^ subtract,
                              (large << 63) | subtract};
  const Uint128 complemented = AddWide(large_wide, small_wide);
  const Uint128 sum = {complemented.high ^ subtract,
                       complemented.low ^ subtract};

  // Step 4: normalise by the one leading bit that may be lost, and round.
  const uint32_t lost = static_cast<uint32_t>(~sum.high >> 63);
  const uint64_t significand = (sum.high << lost) | ((sum.low >> 63) & lost);
  const uint64_t rest = sum.low << lost;
  return PackInRange(sign_exponent & 0x8000u,
                     (sign_exponent & 0x7FFFu) + 1 - difference - lost,
                     significand, rest);
}

}  // namespace

// The common paths are short and straight: aligned to a cache line, their
// branches keep their places within it wherever the linker puts them. (On
// Intel cores a branch across a 32-byte boundary runs slower, and one layout
// of the same code made Add 20 % slower than another.)
[[gnu::aligned(64)]] Extended Add(Extended a, Extended b) {
  return AddOrSubtract(a, b, 0);
}

[[gnu::aligned(64)]] Extended Subtract(Extended a, Extended b) {
  return AddOrSubtract(a, b, 0x8000u);
}

}  // namespace nejvetsi::textio
