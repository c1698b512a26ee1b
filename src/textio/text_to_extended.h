// TextToExtended: the value of a number token as an extended real.
//
// A token is valid when all of it is: an optional sign, then at least one more
// character, made of digits, an optional point with digits, and an optional
// exponent ("E" or "e", an optional sign, at least one digit). A lone point,
// and a token with no digit before its exponent, read as a zero with the
// token's sign. Only bytes 0x21 to 0x7F can fit, so the result is the same
// whatever the code page.
//
// The value is accumulated digit by digit (acc = acc * 10, then acc + digit,
// each rounded by itself), then scaled by 10^(exponent - digits after the
// point) with ScaleByPowerOfTen, then negated for a leading "-". For an
// invalid token the value is the accumulator as it stood at the first byte
// that does not fit: a whole number, neither scaled nor signed.
//
// Overflow of the scaling (or of the accumulation of several thousand digits)
// raises the floating-point overflow trap through the extended arithmetic.
#ifndef NEJVETSI_TEXTIO_TEXT_TO_EXTENDED_H_
#define NEJVETSI_TEXTIO_TEXT_TO_EXTENDED_H_

#include <cstddef>
#include <cstdint>

#include "textio/extended.h"

namespace nejvetsi::textio {

struct TextToExtendedResult {
  Extended value;
  bool valid = false;
};

// Converts the whole of text[0, length); any length, no terminator needed.
TextToExtendedResult TextToExtended(const uint8_t* text, size_t length);

}  // namespace nejvetsi::textio

#endif  // NEJVETSI_TEXTIO_TEXT_TO_EXTENDED_H_
