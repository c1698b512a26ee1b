#include "textio/format_real.h"

#include <cstring>

#include "textio/extended_arithmetic.h"
#include "textio/powers_of_ten.h"

namespace nejvetsi::textio {
namespace {

constexpr uint64_t kTenToEighteen = 1000000000000000000;
constexpr uint64_t kTenToNine = 1000000000;
constexpr int kFieldDigits = 18;

// Fixed-form decimals beyond this would not fit the 255 characters.
constexpr int32_t kMaxDecimals = 216;
// A scaled decimal exponent above this takes the exponent form.
constexpr int32_t kMaxFixedExponent = 35;

// "00" to "99", the texts of the pairs of digits.
struct DigitPairs {
  char text[200];
};
constexpr DigitPairs kDigitPairs = [] {
  DigitPairs pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs.text[2 * i] = static_cast<char>('0' + i / 10);
    pairs.text[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// The nine digits of v < 10^9 at out, the first the most significant. v is
// taken as the fraction v / 10^8 in 57 fractional bits (the factor is 2^57 /
// 10^8 rounded up, close enough for every such v, as a check of all of them
// shows); its whole part is the first digit, and each pair after it is the
// whole part of the rest times 100: a mask, a multiply and a shift a pair,
// where dividing by 100 takes more.
void PutNineDigits(uint32_t v, char* out) {
  constexpr uint64_t kFactor = 1441151881;  // ceil(2^57 / 10^8)
  constexpr int kFractionBits = 57;
  constexpr uint64_t kFraction = (uint64_t{1} << kFractionBits) - 1;
  uint64_t y = uint64_t{v} * kFactor;
  out[0] = static_cast<char>('0' + (y >> kFractionBits));
  for (int i = 1; i < 9; i += 2) {
    y = (y & kFraction) * 100;
    std::memcpy(out + i, kDigitPairs.text + 2 * (y >> kFractionBits), 2);
  }
}

// A whole number below 2^64 (the result of RoundToInteger on s * 10^17 with
// s < 16), as an integer: exact.
uint64_t ToUnsigned(Extended whole) {
  const int e = whole.biased_exponent() - Extended::kExponentBias;
  // Only an operand the unit rejects (an unnormal, with the invalid operation
  // masked) can lead here with a result outside [0, 2^64).
  if (whole.IsZero() || e < 0 || e > 63) return 0;
  return whole.significand() >> (63 - e);
}

// Steps 1-3 of DigitField: the carry digit and the 18-digit field, of which
// only the first nine are made when no later one is used (n < 9).
DigitFieldResult UnroundedField(Extended s, int32_t n) {
  uint64_t t =
      ToUnsigned(RoundToInteger(Multiply(s, PowersOfTen[kFineIndex + 17])));
  DigitFieldResult result;
  if (t >= kTenToEighteen) {
    result.carry = true;
    t -= kTenToEighteen;
  }
  constexpr int kHalf = kFieldDigits / 2;
  const uint64_t high = t / kTenToNine;
  PutNineDigits(static_cast<uint32_t>(high), result.field);
  if (n >= kHalf) {
    PutNineDigits(static_cast<uint32_t>(t - high * kTenToNine),
                  result.field + kHalf);
  }
  return result;
}

// Step 4: half up on the decimal digits, the carry passing leftwards and out
// of the first field digit into the carry digit.
void RoundField(DigitFieldResult& digits, int32_t n) {
  if (n < 0 || n >= kFieldDigits || digits.field[n] < '5') return;
  for (int32_t i = n - 1; i >= 0; --i) {
    if (digits.field[i] != '9') {
      ++digits.field[i];
      return;
    }
    digits.field[i] = '0';
  }
  digits.carry = true;
}

char* PutExponentForm(bool negative, Extended s, int32_t exponent,
                      int32_t width, char* out) {
  const int32_t n = width < 10 ? 2 : width > 26 ? 18 : width - 8;
  DigitFieldResult digits = UnroundedField(s, n);
  // The significant digits: the carry digit when s lies in [10, 16), else the
  // field. The digits shown are rounded to n either way, so an s in [10, 16)
  // rounds its field to n - 1 digits behind the carry.
  char shown[kFieldDigits];
  if (digits.carry) {
    RoundField(digits, n - 1);
    shown[0] = '1';
    std::memcpy(shown + 1, digits.field, static_cast<size_t>(n - 1));
    ++exponent;
  } else {
    RoundField(digits, n);
    if (digits.carry) {  // the rounding carried out: all field digits are 0
      shown[0] = '1';
      std::memset(shown + 1, '0', static_cast<size_t>(n - 1));
      ++exponent;
    } else {
      std::memcpy(shown, digits.field, static_cast<size_t>(n));
    }
  }
  *out++ = negative ? '-' : ' ';
  *out++ = shown[0];
  *out++ = '.';
  std::memcpy(out, shown + 1, static_cast<size_t>(n - 1));
  out += n - 1;
  *out++ = 'E';
  *out++ = exponent < 0 ? '-' : '+';
  // |exponent| <= 4951 (the smallest subnormal), so four digits always do.
  const int32_t magnitude = exponent < 0 ? -exponent : exponent;
  *out++ = static_cast<char>('0' + magnitude / 1000);
  *out++ = static_cast<char>('0' + magnitude / 100 % 10);
  *out++ = static_cast<char>('0' + magnitude / 10 % 10);
  *out++ = static_cast<char>('0' + magnitude % 10);
  return out;
}

char* PutFixedForm(bool negative, Extended s, int32_t exponent,
                   int32_t decimals, char* out) {
  // exponent is in [0, 35] here (FormatReal takes every other one to the
  // exponent form, and only a valid operand gets this far), so n is at most
  // 252 and the text at most 1 + 37 + 1 + 216 = 255 characters.
  const int32_t n = exponent + 1 + decimals;
  const DigitFieldResult digits = DigitField(s, n);
  if (negative) *out++ = '-';
  if (digits.carry) *out++ = '1';
  if (n <= kFieldDigits) {
    // The usual case, every digit shown lying in the field: the whole part
    // and the decimals each copied as 18 bytes at once, from the field and
    // the bytes after it, of which only those shown are kept. The bytes
    // written so reach at most 39 past the text's start (a sign, a carry
    // digit, 18, the point, 18), well within the room a text has.
    char field[2 * kFieldDigits] = {};
    std::memcpy(field, digits.field, kFieldDigits);
    std::memcpy(out, field, kFieldDigits);
    out += exponent + 1;
    if (decimals > 0) {
      *out++ = '.';
      std::memcpy(out, field + exponent + 1, kFieldDigits);
      out += decimals;
    }
    return out;
  }
  // Field digits past the 18th are zeros.
  auto put_digits = [&](int32_t from, int32_t to) {
    const int32_t stored = to < kFieldDigits ? to : kFieldDigits;
    if (from < stored) {
      std::memcpy(out, digits.field + from, static_cast<size_t>(stored - from));
      out += stored - from;
      from = stored;
    }
    if (from < to) {
      std::memset(out, '0', static_cast<size_t>(to - from));
      out += to - from;
    }
  };
  put_digits(0, exponent + 1);
  if (decimals > 0) {
    *out++ = '.';
    put_digits(exponent + 1, n);
  }
  return out;
}

// Whether a magnitude that is neither a NaN, an infinity nor an unnormal lies
// below 10. A normal one is told by its fields, as the compare of two normal
// operands, which signals nothing, would tell it; the rest, zeros and
// denormals, go through the compare itself, which signals as it does.
bool BelowTen(Extended a) {
  const Extended ten = PowersOfTen[kFineIndex + 1];
  if (a.biased_exponent() != 0) {
    return a.biased_exponent() < ten.biased_exponent() ||
           (a.biased_exponent() == ten.biased_exponent() &&
            a.significand() < ten.significand());
  }
  return Compare(a, ten) == Ordering::kLess;
}

char* PutText(char* out, const char* text) {
  const size_t length = std::strlen(text);
  std::memcpy(out, text, length);
  return out + length;
}

}  // namespace

DecimalScaled DecimalScale(Extended a) {
  DecimalScaled result{a, 0};
  // The exponent-field test stops the loop on a NaN, which only an operand
  // the unit rejects (an unnormal, invalid operation masked) can produce.
  while (!result.s.IsZero() &&
         result.s.biased_exponent() != Extended::kMaxExponent) {
    const int32_t e = static_cast<int32_t>(result.s.biased_exponent()) -
                      Extended::kExponentBias;
    // floor(e * log10(2)), or one nearer zero far from 1 (format_real.h says
    // why 19728 / 2^16 and where it is exact).
    const int32_t k = DecimalExponentEstimate(e);
    if (k == 0) break;
    result.exponent += k;
    result.s = ScaleByPowerOfTen(result.s, -k);
  }
  return result;
}

DigitFieldResult DigitField(Extended s, int32_t n) {
  DigitFieldResult digits = UnroundedField(s, n);
  RoundField(digits, n);
  return digits;
}

size_t FormatReal(Extended x, int32_t width, int32_t decimals, char* text) {
  char* out = text;
  if (x.biased_exponent() == Extended::kMaxExponent) {
    out = PutText(out, x.IsNan() ? "Nan" : x.negative() ? "-Inf" : "+Inf");
    return static_cast<size_t>(out - text);
  }
  if (x.biased_exponent() != 0 && (x.significand() >> 63) == 0) {
    // An unnormal, which the unit rejects as an operand: every step on it is
    // an invalid operation, whose masked result is the indefinite NaN, so
    // its text is that of a NaN. Comparing it with itself signals the
    // condition (and traps when it is unmasked) without any other.
    Compare(x, x);
    out = PutText(out, "Nan");
    return static_cast<size_t>(out - text);
  }
  const bool negative = x.negative();
  const Extended a = Abs(x);
  if (decimals < 0) {
    const DecimalScaled scaled = DecimalScale(a);
    out = PutExponentForm(negative, scaled.s, scaled.exponent, width, out);
    return static_cast<size_t>(out - text);
  }
  // Below 10 the fixed form takes the magnitude as it is.
  DecimalScaled scaled{a, 0};
  if (!BelowTen(a)) {
    scaled = DecimalScale(a);
    if (scaled.exponent > kMaxFixedExponent) {
      out = PutExponentForm(negative, scaled.s, scaled.exponent, width, out);
      return static_cast<size_t>(out - text);
    }
  }
  const int32_t d = decimals > kMaxDecimals ? kMaxDecimals : decimals;
  out = PutFixedForm(negative, scaled.s, scaled.exponent, d, out);
  return static_cast<size_t>(out - text);
}

}  // namespace nejvetsi::textio
