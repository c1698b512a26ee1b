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
// kMaxRealTextLength characters, no terminator written) and returns its
// length. The width matters only to the exponent form.
size_t FormatReal(Extended x, int32_t width, int32_t decimals, char* text);

// A magnitude a >= 0 as s * 10^exponent. A non-zero a ends with s in [1, 16),
// not [1, 10): the decimal exponent is estimated from the binary one with
// 19728 / 65536, just below log10(2), and scaling stops once that estimate is
// 0. Zero gives s = 0, exponent 0.
struct DecimalScaled {
  Extended s;
  int32_t exponent = 0;
};
DecimalScaled DecimalScale(Extended a);

// The digits of a scaled magnitude s (below 16): a carry digit and a field of
// 18 decimal digits, the value s * 10^17 rounded to an integer. For n < 18
// the field is then rounded half up to its first n digits (the digits after
// them are left as they were; callers use only the first n). Field digits
// past the 18th are always zeros.
struct DigitFieldResult {
  bool carry = false;  // the carry digit is "1"
  char field[18] = {};
};
DigitFieldResult DigitField(Extended s, int32_t n);

}  // namespace nejvetsi::textio

#endif  // NEJVETSI_TEXTIO_FORMAT_REAL_H_
