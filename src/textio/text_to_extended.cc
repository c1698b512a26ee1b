#include "textio/text_to_extended.h"

#include "textio/decimal_accumulator.h"
#include "textio/extended_arithmetic.h"
#include "textio/powers_of_ten.h"

namespace nejvetsi::textio {
namespace {

// An exponent is held at this bound while its digits are read: far above
// kScaleLimit plus any digit count a token in memory can have, and far below
// the range of int64_t.
constexpr int64_t kExponentCap = int64_t{1} << 48;

constexpr bool IsDigit(uint8_t byte) { return byte >= '0' && byte <= '9'; }

using internal::DecimalAccumulator;

}  // namespace

TextToExtendedResult TextToExtended(const uint8_t* text, size_t length) {
  const uint8_t* p = text;
  const uint8_t* const end = text + length;
  DecimalAccumulator acc;
  TextToExtendedResult invalid;  // the partial value goes in on return

  // 1-2. An optional sign, then at least one further character.
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  if (p == end) {
    invalid.value = acc.Value();
    return invalid;
  }

  // 3-4. Digits, then optionally a point and digits: all of them accumulate.
  p = acc.AddDigits(p, end);
  int64_t fraction_digits = 0;
  if (p != end && *p == '.') {
    ++p;
    const uint8_t* const first = p;
    p = acc.AddDigits(p, end);
    fraction_digits = p - first;
  }

  // 5. Optionally an exponent with at least one digit, held at kExponentCap.
  int64_t exponent = 0;
  if (p != end && (*p == 'E' || *p == 'e')) {
    ++p;
    bool exponent_negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
      exponent_negative = *p == '-';
      ++p;
    }
    if (p == end || !IsDigit(*p)) {
      invalid.value = acc.Value();
      return invalid;
    }
    while (p != end && IsDigit(*p)) {
      if (exponent < kExponentCap) exponent = exponent * 10 + (*p - '0');
      ++p;
    }
    if (exponent_negative) exponent = -exponent;
  }

  // 6. Nothing else.
  if (p != end) {
    invalid.value = acc.Value();
    return invalid;
  }

  // Scales at or beyond kScaleLimit give infinity or zero whatever the value,
  // so a larger one can be held there without changing the result.
  int64_t scale = exponent - fraction_digits;
  if (scale > kScaleLimit) scale = kScaleLimit;
  if (scale < -kScaleLimit) scale = -kScaleLimit;
  Extended value = ScaleByPowerOfTen(acc.Value(), static_cast<int32_t>(scale));
  // The sign comes last, so that -0 and -infinity keep it.
  if (negative) value = Negate(value);
  return {value, true};
}

}  // namespace nejvetsi::textio
