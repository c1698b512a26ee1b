// The x87 80-bit extended format as a value type.
//
// A value is held as its two machine words: the 16-bit sign-and-exponent word
// (sign in bit 15, exponent biased by 16383 in bits 0-14) and the 64-bit
// significand with an explicit integer bit in bit 63. 1.0 is
// 3FFF 8000000000000000, +infinity 7FFF 8000000000000000, -0 8000 0.
//
// The type itself does no arithmetic; see extended_arithmetic.h. Equality here
// is identity of all 80 bits, not numeric equality (+0 and -0 differ, a NaN
// equals itself).
#ifndef NEJVETSI_TEXTIO_EXTENDED_H_
#define NEJVETSI_TEXTIO_EXTENDED_H_

#include <cstdint>

namespace nejvetsi::textio {

class Extended {
 public:
  static constexpr uint16_t kExponentBias = 16383;
  static constexpr uint16_t kMaxExponent = 0x7FFF;  // infinities and NaNs
  static constexpr uint64_t kIntegerBit = uint64_t{1} << 63;

  constexpr Extended() = default;  // +0
  constexpr Extended(uint16_t sign_exponent, uint64_t significand)
      : significand_(significand), sign_exponent_(sign_exponent) {}

  static constexpr Extended FromFields(bool negative, uint16_t biased_exponent,
                                       uint64_t significand) {
    return Extended(static_cast<uint16_t>((negative ? 0x8000u : 0u) |
                                          (biased_exponent & 0x7FFFu)),
                    significand);
  }

  constexpr uint16_t sign_exponent() const { return sign_exponent_; }
  constexpr uint64_t significand() const { return significand_; }
  constexpr bool negative() const { return (sign_exponent_ & 0x8000u) != 0; }
  constexpr uint16_t biased_exponent() const {
    return static_cast<uint16_t>(sign_exponent_ & 0x7FFFu);
  }

  // Classification by the fields, as the x87 unit tells them apart. Normal:
  // an exponent field of 1 to 7FFE and the integer bit set.
  constexpr bool IsNormal() const {
    return static_cast<uint16_t>(biased_exponent() - 1) < 0x7FFEu &&
           (significand_ >> 63) != 0;
  }
  constexpr bool IsZero() const {
    return biased_exponent() == 0 && significand_ == 0;
  }
  constexpr bool IsInfinity() const {
    return biased_exponent() == kMaxExponent && significand_ == kIntegerBit;
  }
  // Any value whose exponent field is all ones and which is not an infinity:
  // quiet and signalling NaNs, and the pseudo-NaNs and pseudo-infinities whose
  // integer bit is clear (the unit treats the latter as invalid operands).
  constexpr bool IsNan() const {
    return biased_exponent() == kMaxExponent && significand_ != kIntegerBit;
  }

  friend constexpr bool operator==(Extended a, Extended b) {
    return a.sign_exponent_ == b.sign_exponent_ &&
           a.significand_ == b.significand_;
  }

 private:
  uint64_t significand_ = 0;
  uint16_t sign_exponent_ = 0;
};

}  // namespace nejvetsi::textio

#endif  // NEJVETSI_TEXTIO_EXTENDED_H_
