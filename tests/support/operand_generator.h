// Random extended operands for the differential tests, biased towards the
// cases where arithmetic goes wrong: ties, results near and in the subnormal
// range and near overflow, cancellation, powers of two, all-ones
// significands, signed zeros, infinities, NaNs and the encodings the unit
// rejects. Deterministic: a fixed seed gives the same sequence everywhere,
// so no expression here draws twice where the order of evaluation is the
// compiler's choice (the arguments of a call, the operands of +).
#ifndef NEJVETSI_TESTS_SUPPORT_OPERAND_GENERATOR_H_
#define NEJVETSI_TESTS_SUPPORT_OPERAND_GENERATOR_H_

#include <cstdint>
#include <utility>

#include "textio/extended.h"
#include "textio/wide_integer.h"

namespace nejvetsi::test_support {

class OperandGenerator {
 public:
  explicit OperandGenerator(uint64_t seed) : state_(seed) {}

  // splitmix64.
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  uint32_t Below(uint32_t bound) {
    return static_cast<uint32_t>(Next() % bound);
  }
  bool Chance(uint32_t percent) { return Below(100) < percent; }

  uint64_t Significand() {
    const uint64_t r = Next();
    const uint64_t one = textio::Extended::kIntegerBit;
    switch (Below(12)) {
      case 0:
        return one;  // a power of two
      case 1:
        return ~uint64_t{0};
      case 2:  // the integer bit and a few low bits, or all ones less a few
        return Chance(50) ? one | (r & 0xFF) : ~uint64_t{0} - (r & 0xFF);
      case 3:
      case 4:
      case 5: {
        // Few significant bits: sums and products of such values are often
        // exact or exact ties.
        const int bits = 1 + static_cast<int>(Below(64));
        const uint64_t kept =
            bits == 64 ? ~uint64_t{0} : ~(~uint64_t{0} >> bits);
        return (r | one) & kept;
      }
      case 6: {
        // A tie pattern at a random place: ...x1000...0
        const int place = static_cast<int>(Below(63));
        return ((r | one) & ~((uint64_t{2} << place) - 1)) |
               (uint64_t{1} << place);
      }
      case 7:  // the integer bit clear: denormals, pseudo forms, unnormals
        return r >> (1 + Below(63));
      default:
        return r | one;
    }
  }

  uint16_t Exponent() {
    switch (Below(10)) {
      case 0:
        return static_cast<uint16_t>(Below(0x8000));
      case 1:
        return static_cast<uint16_t>(Below(70));  // denormal range and above
      case 2:
        return static_cast<uint16_t>(0x7FFF - Below(70));  // near overflow
      case 3: {
        // Around the double's limits, for the conversions.
        static constexpr int32_t kEdges[] = {16383 - 1022, 16383 - 1074,
                                             16383 + 1023, 16383 - 1023};
        const int32_t edge = kEdges[Below(4)];
        return static_cast<uint16_t>(edge + static_cast<int32_t>(Below(140)) -
                                     70);
      }
      case 4:
        return 0;
      default:
        return static_cast<uint16_t>(16383 + static_cast<int32_t>(Below(140)) -
                                     70);
    }
  }

  textio::Extended Special() {
    const uint64_t r = Next();
    const uint16_t sign = Chance(50) ? 0x8000 : 0;
    const uint64_t one = textio::Extended::kIntegerBit;
    switch (Below(9)) {
      case 0:
        return textio::Extended(sign, 0);  // zero
      case 1:
        return textio::Extended(sign | 0x7FFF, one);  // infinity
      case 2:                                         // quiet NaN
        return textio::Extended(sign | 0x7FFF, (one >> 1) | one | (r & Mask()));
      case 3:  // signalling NaN
        return textio::Extended(sign | 0x7FFF, one | (((r & Mask()) >> 1) | 1));
      case 4:
        return textio::Extended(0xFFFF, 0xC000000000000000u);  // indefinite
      case 5:  // pseudo-infinity and pseudo-NaN
        return textio::Extended(sign | 0x7FFF, Chance(50) ? 0 : r >> 1);
      case 6:  // pseudo-denormal
        return textio::Extended(sign, one | (r & Mask()));
      case 7: {  // unnormal, the unnormal zero among them
        const auto exponent = static_cast<uint16_t>(1 + Below(0x7FFE));
        return textio::Extended(sign | exponent, Chance(20) ? 0 : r >> 1);
      }
      default:  // the extremes of the finite range
        switch (Below(3)) {
          case 0:
            return textio::Extended(sign | 0x7FFE, ~uint64_t{0});
          case 1:
            return textio::Extended(sign | 1, one);
          default:
            return textio::Extended(sign, 1);
        }
    }
  }

  textio::Extended Any() {
    if (Chance(8)) return Special();
    const uint16_t sign = Chance(50) ? 0x8000 : 0;
    const uint16_t exponent = Exponent();
    return textio::Extended(static_cast<uint16_t>(sign | exponent),
                            Significand());
  }

  enum class Relation { kAdd, kMultiply, kDivide };

  // Two operands; b is often tied to a so that the result lands where it
  // matters: near cancellation or an alignment past the significand for sums,
  // near the subnormal range or overflow for products and quotients.
  std::pair<textio::Extended, textio::Extended> Pair(Relation relation) {
    const textio::Extended a = Any();
    if (Chance(40)) return {a, Any()};
    const uint16_t sign = Chance(50) ? 0x8000 : 0;
    const int32_t ea = a.biased_exponent();
    int32_t eb = 0;
    uint64_t sb = Significand();
    switch (relation) {
      case Relation::kAdd:
        eb = ea + static_cast<int32_t>(Below(141)) - 70;
        if (Chance(25)) {
          sb = a.significand() + static_cast<uint64_t>(Below(9)) - 4;
          eb = ea + static_cast<int32_t>(Below(3)) - 1;
        }
        break;
      case Relation::kMultiply:
      case Relation::kDivide: {
        int32_t target = 0;
        switch (Below(4)) {
          case 0:
            target = static_cast<int32_t>(Below(140)) - 70;  // tiny
            break;
          case 1:
            target = 0x7FFF + static_cast<int32_t>(Below(10)) - 5;
            break;
          case 2:
            target = 16383 - 1074 + static_cast<int32_t>(Below(140)) - 70;
            break;
          default:
            target = static_cast<int32_t>(Below(0x8000));
        }
        if (Chance(30)) {
          // Significands whose product or quotient lies just below or just
          // above a power of two, with the result exponent at the edges of
          // the range: rounding then decides between binades, tiny or not,
          // finite or not.
          static constexpr int32_t kEdges[] = {0, 1, 0x7FFE, 0x7FFF};
          target = kEdges[Below(4)] + static_cast<int32_t>(Below(3)) - 1;
          const uint64_t sa = a.significand() | textio::Extended::kIntegerBit;
          uint64_t unused;
          sb = relation == Relation::kDivide ||
                       sa == textio::Extended::kIntegerBit
                   ? sa
                   : textio::DivideWidePortable(textio::Extended::kIntegerBit,
                                                0, sa, &unused);
          sb = (sb + Below(5) - 2) | textio::Extended::kIntegerBit;
        }
        eb = relation == Relation::kMultiply ? target - ea + 16383
                                             : ea - target + 16383;
        break;
      }
    }
    if (eb < 0) eb = 0;
    if (eb > 0x7FFF) eb = 0x7FFF;
    return {a, textio::Extended(static_cast<uint16_t>(sign | eb), sb)};
  }

 private:
  static constexpr uint64_t Mask() { return (uint64_t{1} << 62) - 1; }

  uint64_t state_;
};

}  // namespace nejvetsi::test_support

#endif  // NEJVETSI_TESTS_SUPPORT_OPERAND_GENERATOR_H_
