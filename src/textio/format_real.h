// FormatReal: the decimal text of an extended real, and the two steps it is
// built from, DecimalScale and DigitField.
//
// Every 80-bit pattern has a text, or raises the trap of a condition that the
// control word leaves unmasked. The specials are "+Inf", "-Inf" and "Nan"; an
// unnormal (exponent field neither 0 nor all ones, integer bit clear) is an
// invalid operation and, masked, "Nan" too. Otherwise a non-negative decimals
// count asks for the fixed form (at most 216 decimals; magnitudes from 2^120
// up switch to the exponent form), and a negative one for the exponent form,
// whose significant digits are the width less 8, held between 2 and 18. All
// arithmetic goes through the extended operations, each rounded by itself;
// under the start-up control word a valid operand raises nothing.
#ifndef NEJVETSI_TEXTIO_FORMAT_REAL_H_
#define NEJVETSI_TEXTIO_FORMAT_REAL_H_

#include <cstddef>
#include <cstdint>

#include "textio/extended.h"

namespace nejvetsi::textio {

// The longest text: a sign, 37 integer digits, the point and 216 decimals.
inline constexpr size_t kMaxRealTextLength = 255;

// Writes the text of x, without leading spaces, into text (room for
// kMaxRealTextLength characters, no terminator written; the bytes after the
// text may be overwritten too) and returns its length. The width matters only to the exponent form.
size_t FormatReal(Extended x, int32_t width, int32_t decimals, char* text);

// The decimal exponent of 2^e as DecimalScale estimates it, for e from -16383
// to 16383 (an exponent field less the bias): floor(e * 19728 / 2^16).
//
// 19728 / 2^16 = 0.301025390625 is log10(2) = 0.30102999566... rounded down
// to 16 fractional bits (log10(2) * 2^16 = 19728.30). So the estimate is
// floor(e * log10(2)), the exponent of the largest power of ten not above
// 2^e, for every |e| up to 680. Beyond, the constant's shortfall, e * 4.6e-6,
// now and then reaches past the fraction of e * log10(2), and the estimate is
// one nearer zero (for 1237 of the 32767 exponents, the first at 681 and
// -681), never farther and never by more; DecimalScale then takes one more
// step. The product stays far inside 32 bits (at most 16383 * 19728 =
// 323,203,824).
//
// The constant is part of what the text of a value is, not a tuning: the
// estimate decides how many scaling steps a value takes, each rounded by
// itself, so that a closer one changes digits. With log10(2) to 32 bits,
// exact over the whole range, the 18th digit of some values far from 1
// changes (-1.36466230297680560E+2631 becomes ...559E+2631).
constexpr int32_t DecimalExponentEstimate(int32_t e) {
  // The shift floors negative products too.
  return (e * 19728) >> 16;
}

// A magnitude a >= 0 as s * 10^exponent. A non-zero a ends with s in [1, 16),
// not [1, 10): each step scales by the DecimalExponentEstimate of a's binary
// exponent, and scaling stops once that estimate is 0, which it is for binary
// exponents 0 to 3. Zero gives s = 0, exponent 0.
struct DecimalScaled {
  Extended s;
  int32_t exponent = 0;
};
DecimalScaled DecimalScale(Extended a);

// The digits of a scaled magnitude s (below 16): a carry digit and a field of
// 18 decimal digits, the value s * 10^17 rounded to an integer. For n < 18
// the field is then rounded half up to its first n digits (the digits after
// them are left as they were; callers use only the first n). Field digits
// past the 18th are always zeros. For n < 9 only the first nine field digits
// are made: the rest are zero bytes.
struct DigitFieldResult {
  bool carry = false;  // the carry digit is "1"
  char field[18] = {};
};
DigitFieldResult DigitField(Extended s, int32_t n);

}  // namespace nejvetsi::textio

#endif  // NEJVETSI_TEXTIO_FORMAT_REAL_H_
