// Powers of ten computed from exact integers and rounded once to nearest
// (ties to even) in the extended format: the tests' one source for the table
// that tools/make_powers_of_ten.py makes (src/textio/powers_of_ten_table.inc),
// computed here again on its own, shared by the test of that table and by the
// long double reference.
#ifndef NEJVETSI_TESTS_SUPPORT_EXACT_POWERS_OF_TEN_H_
#define NEJVETSI_TESTS_SUPPORT_EXACT_POWERS_OF_TEN_H_

#include <array>
#include <cstdint>
#include <vector>

#include "textio/extended.h"

namespace nejvetsi::test_support {

// A non-negative integer as little-endian 32-bit words, just enough of one to
// form exact powers of ten and read their leading bits.
class BigInteger {
 public:
  explicit BigInteger(uint32_t value) : words_{value} {}

  void MultiplyBy(uint32_t factor) {
    uint64_t carry = 0;
    for (uint32_t& word : words_) {
      const uint64_t product = uint64_t{word} * factor + carry;
      word = static_cast<uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) words_.push_back(static_cast<uint32_t>(carry));
  }

  int BitLength() const {
    return 32 * static_cast<int>(words_.size() - 1) +
           (32 - __builtin_clz(words_.back()));
  }
  bool Bit(int index) const {
    return index >= 0 && ((words_[index / 32] >> (index % 32)) & 1) != 0;
  }
  bool AnyBitBelow(int index) const {
    for (int i = 0; i < index; ++i) {
      if (Bit(i)) return true;
    }
    return false;
  }

  // The value (non-zero) rounded to nearest, ties to even, in the extended
  // format.
  textio::Extended ToExtended() const {
    const int top = BitLength() - 1;
    uint64_t significand = 0;
    for (int i = 0; i < 64; ++i) {
      significand = (significand << 1) | (Bit(top - i) ? 1 : 0);
    }
    int exponent = textio::Extended::kExponentBias + top;
    const int round_place = top - 64;
    if (Bit(round_place) &&
        (AnyBitBelow(round_place) || (significand & 1) != 0)) {
      if (++significand == 0) {
        significand = textio::Extended::kIntegerBit;
        ++exponent;
      }
    }
    return textio::Extended(static_cast<uint16_t>(exponent), significand);
  }

 private:
  std::vector<uint32_t> words_;
};

// The table's layout: 10^0 .. 10^31, 10^(32 j) for j = 1 .. 15, 10^(512 k)
// for k = 1 .. 9.
inline constexpr int kExactPowerCount = 56;
constexpr int32_t PowerOfEntry(int index) {
  return index < 32   ? index
         : index < 47 ? 32 * (index - 31)
                      : 512 * (index - 46);
}

// Every entry of that table, each the exact power rounded once. Computed on
// first use (a few milliseconds) and kept.
inline const std::array<textio::Extended, kExactPowerCount>&
ExactPowersOfTen() {
  static const std::array<textio::Extended, kExactPowerCount> table = [] {
    std::array<textio::Extended, kExactPowerCount> out;
    BigInteger power(1);
    int reached = 0;
    for (int index = 0; index < kExactPowerCount; ++index) {
      for (; reached < PowerOfEntry(index); ++reached) power.MultiplyBy(10);
      out[index] = power.ToExtended();
    }
    return out;
  }();
  return table;
}

}  // namespace nejvetsi::test_support

#endif  // NEJVETSI_TESTS_SUPPORT_EXACT_POWERS_OF_TEN_H_
