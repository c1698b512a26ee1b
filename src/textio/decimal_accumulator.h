// The accumulator of the digits of a number token: acc = acc * 10, then
// acc = acc + digit, each step rounded by itself to a 64-bit significand, to
// nearest with ties to even, exactly as Multiply and Add would round them.
//
// Used by TextToExtended; not part of the interface of textio. Inline, since
// it runs once for every digit.
#ifndef NEJVETSI_TEXTIO_DECIMAL_ACCUMULATOR_H_
#define NEJVETSI_TEXTIO_DECIMAL_ACCUMULATOR_H_

#include <bit>
#include <cstdint>
#include <cstring>

#include "textio/extended.h"
#include "textio/extended_arithmetic.h"
#include "textio/extended_rounding.h"
#include "textio/tenfold_steps.h"
#include "textio/wide_integer.h"

namespace nejvetsi::textio::internal {

class DecimalAccumulator {
 public:
  // Takes the run of digits that starts at p, each as acc = round(round(acc *
  // 10) + digit), and returns where the run ends (end, or the first byte that
  // is not a digit). A later run lies in the same array as the first, after
  // it: the bytes of the digits taken so far may be read again.
  const uint8_t* AddDigits(const uint8_t* p, const uint8_t* end) {
    if (!rounding_) [[likely]] {
      // While acc * 10 + digit stays below 2^64 both steps are exact, so an
      // integer gives the very same bits.
      constexpr uint64_t kExactLimit = (UINT64_MAX - 9) / 10;
      constexpr uint64_t kExactEightLimit = (UINT64_MAX - 99999999) / 100000000;
      uint64_t whole = whole_;
      // Eight digits at a time while they fit, then one at a time. The test
      // before the loop keeps a short run from setting up its constants.
      if (end - p >= 8) {
        while (end - p >= 8 && whole <= kExactEightLimit) {
          const uint64_t eight = LoadEight(p);
          if (!AllDigits(eight)) break;
          whole = whole * 100000000 + EightDigitsValue(eight);
          p += 8;
        }
      }
      for (;; ++p) {
        const uint8_t digit =
            p == end ? uint8_t{10} : static_cast<uint8_t>(*p - '0');
        if (digit > 9) {
          whole_ = whole;
          return p;
        }
        if (whole > kExactLimit) break;
        whole = whole * 10 + digit;
      }
      whole_ = whole;
    }
    return AddRoundedDigits(p, end);
  }

  // The value; an inexact step not yet reported is reported first.
  Extended Value() {
    if (!rounding_) return FromUnsigned(whole_);
    ReportInexact(acc_);
    return Extended(static_cast<uint16_t>(acc_.exponent), acc_.significand);
  }

 private:
  // AddDigits from the first digit that is rounded on: out of line, so that
  // the short tokens' integer steps stay small where they are inlined.
  [[gnu::noinline]] const uint8_t* AddRoundedDigits(const uint8_t* p,
                                                    const uint8_t* end) {
    if (!rounding_) {
      rounding_ = true;
      const Extended start = FromUnsigned(whole_);
      acc_ = {start.significand(), start.biased_exponent(), 0};
    }
    Rounded acc = acc_;
    for (; p != end; ++p) {
      // From an exponent of 2^65 on, a long run's common case.
      if (acc.exponent - kFarExponent <= kFastExponentLimit - kFarExponent)
          [[likely]] {
        p = PassFarDigits(acc, p, end);
        if (p == end) break;
      }
      const uint8_t digit = static_cast<uint8_t>(*p - '0');
      if (digit > 9) break;
      if (acc.exponent > kFastExponentLimit) {
        acc = GeneralSteps(acc, digit);
        continue;
      }
      TenfoldStepTracked(acc);
      // acc is now at least 2^63: its last place is 2^places.
      const uint32_t places = acc.exponent - (Extended::kExponentBias + 63);
      if (places >= 5) {
        acc.inexact |= digit;
      } else {
        AddBelowFivePlaces(acc, digit, places);
      }
    }
    acc_ = acc;
    return p;
  }

  // Eight bytes as one word, the first in the low byte.
  static uint64_t LoadEight(const uint8_t* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
      word = __builtin_bswap64(word);
    }
    return word;
  }

  static constexpr uint64_t kZeros = 0x3030303030303030u;

  // Whether every byte of the word is '0' to '9': subtracting '0' leaves a
  // byte below it with its top bit set, and so does adding 0x46 to a byte
  // above '9' (or subtracting '0', from 0xBA on). A borrow or carry out of a
  // byte comes only from one that is no digit, and the lowest of those has
  // none coming in, so that the test of the whole word is exact.
  static bool AllDigits(uint64_t word) { return NoDigits(word) == 0; }
  // The top bits of the bytes that fail that test: the lowest one marks the
  // first byte that is no digit.
  static uint64_t NoDigits(uint64_t word) {
    return ((word - kZeros) | (word + 0x4646464646464646u)) &
           0x8080808080808080u;
  }

  // The value of eight digits, the first the most significant: pairs, then
  // fours, then the eight, each step a multiply-and-add across the lanes.
  static uint64_t EightDigitsValue(uint64_t word) {
    uint64_t value = word - kZeros;
    // Each byte pair (low byte first) becomes 10 * first + second, in the
    // low byte of the pair.
    value = (value * 10) + (value >> 8);
    // The pairs' values, 0 to 99, in bytes 0, 2, 4 and 6; two of them at a
    // time into the top half, scaled by their place.
    constexpr uint64_t kPairs = 0x000000FF000000FFu;
    value = (((value & kPairs) * (100 + (uint64_t{1000000} << 32))) +
             (((value >> 16) & kPairs) * (1 + (uint64_t{10000} << 32)))) >>
            32;
    return value;
  }

  // acc once it is rounded: positive and normal, at least 2^60.
  using Rounded = TenfoldAcc;

  // The digits from p on while acc is at least 2^65 and its exponent at most
  // kFastExponentLimit: returns where they end (end, the first byte that is
  // no digit, or the digit at which the exponent passed the limit).
  //
  // There acc * 10 is at least 2^68: its last place is 2^5 or more, the
  // digit lies below half of it, and the sum rounds back to the product,
  // inexact unless the digit is 0. So a digit is a step acc = round(acc *
  // 10), and the precision condition unless the digit is 0: eight of them at
  // a time as two times four steps (tenfold_steps.h), then the rest of the
  // run, up to four at a time. Those do not record the precision condition
  // of their roundings, which matters only while no step has been inexact
  // and the digits are zeros: then they are taken one at a time.
  static const uint8_t* PassFarDigits(Rounded& acc, const uint8_t* p,
                                      const uint8_t* end) {
    using Four = TenfoldSteps<4>;
    // Eight steps add 32 places at most, one by one or as two times four.
    while (end - p >= 8 && acc.exponent <= kFastExponentLimit - 8 * 4) {
      const uint64_t eight = LoadEight(p);
      if (!AllDigits(eight)) break;
      acc.inexact |= eight - kZeros;
      if (acc.inexact == 0) [[unlikely]] {
        for (int step = 0; step < 8; ++step) TenfoldStepTracked(acc);
      } else {
        Four::Apply(acc);
        Four::Apply(acc);
      }
      p += 8;
    }
    // The rest of the run, a group of up to four steps at a time, each from
    // an exponent of at most kFastExponentLimit: the next eight bytes, or
    // those up to the end, where the 8 bytes that end there are read. Before
    // p lie the at least 20 digits that acc took to reach 2^65, so those are
    // in the array.
    while (p != end && acc.exponent <= kFastExponentLimit) {
      const ptrdiff_t left = end - p;
      const uint64_t word =
          left >= 8 ? LoadEight(p)
                    : LoadEight(end - 8) >> (8 * (8 - static_cast<int>(left)));
      // The first byte that is no digit, which the bytes past the end are.
      const uint64_t others = NoDigits(word);
      int count = others == 0 ? 8 : std::countr_zero(others) / 8;
      if (count == 0) return p;
      if (acc.inexact == 0) [[unlikely]] {
        const uint64_t digits = word - kZeros;
        acc.inexact |=
            count == 8 ? digits : digits & ((uint64_t{1} << (8 * count)) - 1);
        if (acc.inexact == 0) {
          TenfoldStepTracked(acc);
          ++p;
          continue;
        }
      }
      if (count >= 4) {
        Four::Apply(acc);
        p += 4;
        count -= 4;
        if (count == 0) return p;
        if (count == 4 || acc.exponent > kFastExponentLimit) continue;
      }
      switch (count) {
        case 1:
          TenfoldSteps<1>::Apply(acc);
          break;
        case 2:
          TenfoldSteps<2>::Apply(acc);
          break;
        default:
          TenfoldSteps<3>::Apply(acc);
          break;
      }
      return p + count;
    }
    return p;
  }

  // Up to here neither step can leave the range in which rounding needs no
  // check: times ten adds at most 4 to the exponent, the digit and each
  // rounding at most 1 more, and a group of steps at once at most 14. Beyond
  // it (after some 4900 digits) the general operations take over, and they
  // raise the overflow.
  static constexpr uint32_t kFastExponentLimit = 0x7FF0;
  static_assert(kFastExponentLimit + TenfoldSteps<4>::kMostPlaces <= 0x7FFE);
  // The biased exponent of 2^65.
  static constexpr uint32_t kFarExponent = Extended::kExponentBias + 65;

  // round(acc + digit) where the last place of acc is 2^places, places 0 to
  // 4: the digit is added exactly, a carry into the next binade shifted back
  // in.
  static void AddBelowFivePlaces(Rounded& acc, uint8_t digit, uint32_t places) {
    const uint64_t added = digit >> places;
    // The digit's bits below the last place, at the top of rest; two shifts
    // so that 0 places need no shift by 64.
    uint64_t rest = (uint64_t{digit} << (63 - places)) << 1;
    uint64_t sum = acc.significand + added;
    uint32_t exponent = acc.exponent;
    if (sum < added) {
      // Carried out: the value is 2^64 + sum, one place down.
      rest = (sum << 63) | (rest >> 1) | (rest & 1);
      sum = (sum >> 1) | kHalf;
      ++exponent;
    }
    Round(acc, exponent, sum, rest);
  }

  // (significand + rest / 2^64) at exponent, rounded into acc as PackInRange
  // rounds, its precision condition kept for later.
  static void Round(Rounded& acc, uint32_t exponent, uint64_t significand,
                    uint64_t rest) {
    const RoundedSignificand rounded =
        RoundNormalised(exponent, significand, rest, 0);
    acc.inexact |= rest;
    acc.significand = rounded.significand;
    acc.exponent = rounded.exponent;
  }

  // The precision condition of the steps since the last report. Reported
  // late but in the same order: nothing but precision can arise in between,
  // and when it is unmasked its trap still comes before anything else.
  static void ReportInexact(Rounded& acc) {
    if (acc.inexact != 0) ReportPrecision();
    acc.inexact = 0;
  }

  // The same two steps by the general operations, after the report of what
  // came before. Out of line: it is rare.
  [[gnu::noinline]] static Rounded GeneralSteps(Rounded acc, uint8_t digit) {
    ReportInexact(acc);
    const Extended x = Add(
        Multiply(Extended(static_cast<uint16_t>(acc.exponent), acc.significand),
                 FromUnsigned(10)),
        FromUnsigned(digit));
    return {x.significand(), x.biased_exponent(), 0};
  }

  uint64_t whole_ = 0;
  bool rounding_ = false;
  Rounded acc_ = {0, 0, 0};
};

}  // namespace nejvetsi::textio::internal

#endif  // NEJVETSI_TEXTIO_DECIMAL_ACCUMULATOR_H_
