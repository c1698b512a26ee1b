// Arithmetic on the 80-bit extended format, done in software so that every
// host, the 32-bit Windows build included, gets the same bits.
//
// Each operation behaves as the x87 instruction it stands for under precision
// control 3 (64-bit significand): the exact result rounded once, to nearest
// with ties to even, subnormal results kept (gradual underflow), no fused
// steps. Conditions (invalid, denormal operand, zero divide, overflow,
// underflow, precision) are recorded in the unit's status word and handled by
// the mask bits of its control word (fpu.h): a masked condition gives the IEEE
// default result; an unmasked one raises the floating-point trap at once and
// the operation returns nothing.
#ifndef NEJVETSI_TEXTIO_EXTENDED_ARITHMETIC_H_
#define NEJVETSI_TEXTIO_EXTENDED_ARITHMETIC_H_

#include <bit>
#include <cstdint>

#include "textio/extended.h"

namespace nejvetsi::textio {

Extended Add(Extended a, Extended b);       // FADD
Extended Subtract(Extended a, Extended b);  // FSUB: a - b
Extended Multiply(Extended a, Extended b);  // FMUL
Extended Divide(Extended a, Extended b);    // FDIV: a / b
// Divide(a, b) for a divisor that many divisions share, with the reciprocal
// of its significand known (ReciprocalOf in wide_integer.h, of a normal b):
// the same result and conditions, in less time.
Extended DivideByInvariant(Extended a, Extended b, uint64_t reciprocal);

// FRNDINT under round to nearest: the nearest integer, ties to even; keeps the
// sign of a (so -0.4 gives -0).
Extended RoundToInteger(Extended a);

// FCOM: an ordered compare. Any NaN operand (quiet or not) is an invalid
// operation; when that is masked the result is kUnordered.
enum class Ordering : uint8_t { kLess, kEqual, kGreater, kUnordered };
namespace internal {
// Compare for operands of every kind (extended_compare.cc).
Ordering CompareGenerally(Extended a, Extended b);
}  // namespace internal
// Inline for two normal operands, which meet no condition, so that a caller
// that asks one question (equal? greater?) gets little more than the
// instructions of its answer. Equal normal values have equal bits. Read as
// unsigned 80-bit numbers, the sign-and-exponent word on top, two positive
// normal values order as their bits do, and every other pair of different
// ones the other way round (a negative value has the larger bits, and of two
// negative ones the larger magnitude).
inline Ordering Compare(Extended a, Extended b) {
  // Both normal: both exponent fields less one below 7FFE (the larger of
  // them), and both integer bits set.
  const uint32_t below_a = a.biased_exponent() - 1u;
  const uint32_t below_b = b.biased_exponent() - 1u;
  if ((below_a > below_b ? below_a : below_b) >= 0x7FFEu ||
      static_cast<int64_t>(a.significand() & b.significand()) >= 0)
      [[unlikely]] {
    return internal::CompareGenerally(a, b);
  }
  const uint32_t high_a = a.sign_exponent();
  const uint32_t high_b = b.sign_exponent();
  if (((a.significand() ^ b.significand()) | (high_a ^ high_b)) == 0) {
    return Ordering::kEqual;
  }
  // The borrow out of the 80-bit difference of the bits.
  const uint32_t borrow = a.significand() < b.significand() ? 1 : 0;
  const bool bits_below = static_cast<int32_t>(high_a - high_b - borrow) < 0;
  const bool either_negative = ((high_a | high_b) & 0x8000) != 0;
  return bits_below != either_negative ? Ordering::kLess : Ordering::kGreater;
}

// FCHS and FABS: the sign bit only, never a condition.
constexpr Extended Negate(Extended a) {
  return Extended(static_cast<uint16_t>(a.sign_exponent() ^ 0x8000u),
                  a.significand());
}
constexpr Extended Abs(Extended a) {
  return Extended(static_cast<uint16_t>(a.sign_exponent() & 0x7FFFu),
                  a.significand());
}

// FILD: any 64-bit integer is exact in the 64-bit significand. 0 gives +0.
Extended FromInteger(int64_t value);
// The same for an unsigned one: every integer below 2^64 is exact. Inline,
// since reading a number makes one of every digit.
constexpr Extended FromUnsigned(uint64_t value) {
  if (value == 0) return Extended();
  const int shift = std::countl_zero(value);
  return Extended(static_cast<uint16_t>(Extended::kExponentBias + 63 - shift),
                  value << shift);
}

// FLD m64: exact. A signalling NaN is quieted with an invalid operation, a
// subnormal double is a denormal operand. The double is passed as its bits so
// that no host floating-point register touches it on the way.
Extended WidenDouble(uint64_t double_bits);

// FSTP m64 (followed by a wait): rounded to nearest, ties to even. A finite
// value beyond the double range is an overflow (masked: infinity); below it
// the result becomes subnormal or zero; infinities pass unchanged; a NaN is
// stored quiet (a signalling one is an invalid operation).
uint64_t NarrowToDouble(Extended a);

}  // namespace nejvetsi::textio

#endif  // NEJVETSI_TEXTIO_EXTENDED_ARITHMETIC_H_
