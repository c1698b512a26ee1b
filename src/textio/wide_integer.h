// 128-bit unsigned integer steps that the extended arithmetic needs: the full
// product of two 64-bit significands and the division of a 128-bit value by a
// 64-bit one.
//
// Each comes in a portable form, four 32x32 products or 32-bit digits of long
// division, which is what the 32-bit build uses, and a form on the compiler's
// 128-bit integer where it has one. NEJVETSI_PORTABLE_MUL128 forces the
// portable forms so that they are tested on a 64-bit host too. Both forms are
// always compiled; the tests compare them.
#ifndef NEJVETSI_TEXTIO_WIDE_INTEGER_H_
#define NEJVETSI_TEXTIO_WIDE_INTEGER_H_

#include <cstdint>

#if defined(__SIZEOF_INT128__) && !defined(NEJVETSI_PORTABLE_MUL128)
#define NEJVETSI_HAVE_INT128 1
#endif

namespace nejvetsi::textio {

#ifdef NEJVETSI_HAVE_INT128
// The compiler's own type; __extension__ keeps -Wpedantic quiet about it.
__extension__ typedef unsigned __int128 NativeUint128;
#endif

struct Uint128 {
  uint64_t high;
  uint64_t low;
};

// Leading zero bits of a non-zero value.
inline int CountLeadingZeros(uint64_t value) { return __builtin_clzll(value); }

constexpr Uint128 MultiplyWidePortable(uint64_t a, uint64_t b) {
  const uint64_t a_low = a & 0xFFFFFFFFu, a_high = a >> 32;
  const uint64_t b_low = b & 0xFFFFFFFFu, b_high = b >> 32;
  const uint64_t low_low = a_low * b_low;
  const uint64_t low_high = a_low * b_high;
  const uint64_t high_low = a_high * b_low;
  const uint64_t high_high = a_high * b_high;
  // The middle column can carry: it is summed in 64 bits from three 32-bit
  // pieces, which cannot overflow.
  const uint64_t middle =
      (low_low >> 32) + (low_high & 0xFFFFFFFFu) + (high_low & 0xFFFFFFFFu);
  return {high_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32),
          (middle << 32) | (low_low & 0xFFFFFFFFu)};
}

// The quotient and remainder of (high:low) / divisor. Precondition: divisor
// has its top bit set and high < divisor, so that the quotient fits 64 bits.
// Long division by 32-bit digits (two quotient digits, each estimated from the
// divisor's top digit and corrected at most twice).
constexpr uint64_t DivideWidePortable(uint64_t high, uint64_t low,
                                      uint64_t divisor, uint64_t* remainder) {
  constexpr uint64_t kDigit = uint64_t{1} << 32;
  const uint64_t divisor_high = divisor >> 32;
  const uint64_t divisor_low = divisor & 0xFFFFFFFFu;
  const uint64_t low_high = low >> 32;
  const uint64_t low_low = low & 0xFFFFFFFFu;

  uint64_t q1 = high / divisor_high;
  uint64_t rhat = high - q1 * divisor_high;
  while (q1 >= kDigit || q1 * divisor_low > ((rhat << 32) | low_high)) {
    --q1;
    rhat += divisor_high;
    if (rhat >= kDigit) break;
  }
  // Everything here is modulo 2^64; the true partial remainder is below the
  // divisor, so it fits.
  const uint64_t partial = (high << 32) + low_high - q1 * divisor;

  uint64_t q0 = partial / divisor_high;
  rhat = partial - q0 * divisor_high;
  while (q0 >= kDigit || q0 * divisor_low > ((rhat << 32) | low_low)) {
    --q0;
    rhat += divisor_high;
    if (rhat >= kDigit) break;
  }
  *remainder = (partial << 32) + low_low - q0 * divisor;
  return (q1 << 32) | q0;
}

// Sum modulo 2^128.
inline Uint128 AddWide(Uint128 a, Uint128 b) {
#ifdef NEJVETSI_HAVE_INT128
  const NativeUint128 sum =
      ((static_cast<NativeUint128>(a.high) << 64) | a.low) +
      ((static_cast<NativeUint128>(b.high) << 64) | b.low);
  return {static_cast<uint64_t>(sum >> 64), static_cast<uint64_t>(sum)};
#else
  const uint64_t low = a.low + b.low;
  return {a.high + b.high + (low < a.low ? 1 : 0), low};
#endif
}

// a when mask is 0, -a (modulo 2^128) when mask is all ones.
inline Uint128 NegateIf(Uint128 a, uint64_t mask) {
  // (a ^ mask) - mask, word by word with the borrow. The same on every
  // compiler: its 128-bit type does no better here.
  const uint64_t flipped_low = a.low ^ mask;
  const uint64_t borrow = flipped_low < mask ? 1 : 0;
  return {(a.high ^ mask) - mask - borrow, flipped_low - mask};
}

// a + b when mask is 0, a - b (modulo 2^128) when mask is all ones.
inline Uint128 AddOrSubtractWide(Uint128 a, Uint128 b, uint64_t mask) {
#ifdef NEJVETSI_HAVE_INT128
  // a + ~b + 1 for the difference.
  const NativeUint128 wide_a =
      (static_cast<NativeUint128>(a.high) << 64) | a.low;
  const NativeUint128 flipped =
      (static_cast<NativeUint128>(b.high ^ mask) << 64) | (b.low ^ mask);
  const NativeUint128 result = wide_a + flipped + (mask & 1);
  return {static_cast<uint64_t>(result >> 64), static_cast<uint64_t>(result)};
#else
  return AddWide(a, NegateIf(b, mask));
#endif
}

// a shifted left by count places, 0 <= count < 64.
inline Uint128 ShiftLeftWide(Uint128 a, int count) {
#ifdef NEJVETSI_HAVE_INT128
  // The compiler turns this into a double-word shift instruction.
  const NativeUint128 wide = (static_cast<NativeUint128>(a.high) << 64) | a.low;
  const NativeUint128 result = wide << (count & 63);
  return {static_cast<uint64_t>(result >> 64), static_cast<uint64_t>(result)};
#else
  // Two steps so that a count of 0 needs no shift by 64.
  return {(a.high << count) | ((a.low >> 1) >> (63 - count)), a.low << count};
#endif
}

constexpr Uint128 MultiplyWide(uint64_t a, uint64_t b) {
#ifdef NEJVETSI_HAVE_INT128
  const NativeUint128 product = static_cast<NativeUint128>(a) * b;
  return {static_cast<uint64_t>(product >> 64), static_cast<uint64_t>(product)};
#else
  return MultiplyWidePortable(a, b);
#endif
}

// a * b + c read from bit place up: the 64 bits from there (high), and the
// bits below them at the top of low. 0 < place < 64.
constexpr Uint128 MultiplyAddFromBit(uint64_t a, uint64_t b, uint64_t c,
                                     int place) {
  // Word by word after the product: g++ 12 moves a 128-bit sum, or a value
  // that it has to put together from two words, through memory.
  const Uint128 product = MultiplyWide(a, b);
  const uint64_t low = product.low + c;
  const uint64_t high = product.high + (low < c ? 1 : 0);
  return {(high << (64 - place)) | (low >> place), low << (64 - place)};
}

// As DivideWidePortable, with the same precondition.
inline uint64_t DivideWide(uint64_t high, uint64_t low, uint64_t divisor,
                           uint64_t* remainder) {
#if defined(NEJVETSI_HAVE_INT128) && defined(__x86_64__)
  // The precondition makes the quotient fit, which the compiler cannot know:
  // left to itself it calls the general 128-bit division routine.
  uint64_t quotient;
  __asm__("divq %[divisor]"
          : "=a"(quotient), "=d"(*remainder)
          : [divisor] "rm"(divisor), "a"(low), "d"(high)
          : "cc");
  return quotient;
#elif defined(NEJVETSI_HAVE_INT128)
  const NativeUint128 dividend = (static_cast<NativeUint128>(high) << 64) | low;
  const uint64_t quotient = static_cast<uint64_t>(dividend / divisor);
  *remainder = low - quotient * divisor;
  return quotient;
#else
  return DivideWidePortable(high, low, divisor, remainder);
#endif
}

// The reciprocal of a divisor with its top bit set, as division by it with
// multiplications needs: floor((2^128 - 1) / divisor) - 2^64, that is the
// quotient of (~divisor : ~0) by divisor. Computed once for a divisor that
// many divisions share.
constexpr uint64_t ReciprocalOf(uint64_t divisor) {
  uint64_t remainder = 0;
  return DivideWidePortable(~divisor, ~uint64_t{0}, divisor, &remainder);
}

// As DivideWide, with the same precondition, for a divisor whose reciprocal
// (ReciprocalOf) is known: two multiplications and at most two corrections in
// place of a division instruction, which takes several times as long (Moller
// and Granlund, "Improved division by invariant integers", 2011).
inline uint64_t DivideWideByReciprocal(uint64_t high, uint64_t low,
                                       uint64_t divisor, uint64_t reciprocal,
                                       uint64_t* remainder) {
  // The estimate (reciprocal * high) + (high + 1 : low); its high word is the
  // quotient or one above or below it.
  const Uint128 estimate =
      AddWide(MultiplyWide(reciprocal, high), {high + 1, low});
  uint64_t quotient = estimate.high;
  uint64_t rest = low - quotient * divisor;
  if (rest > estimate.low) {
    --quotient;
    rest += divisor;
  }
  if (rest >= divisor) [[unlikely]] {
    ++quotient;
    rest -= divisor;
  }
  *remainder = rest;
  return quotient;
}

}  // namespace nejvetsi::textio

#endif  // NEJVETSI_TEXTIO_WIDE_INTEGER_H_
