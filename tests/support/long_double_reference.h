// Reference versions of the number conversions, written a second time on the
// host's x87 long double, for differential tests, fuzzers and benchmarks.
//
// They follow the same steps as src/textio (text_to_extended.cc,
// format_real.cc) but do every operation on the hardware unit under the host's
// default control word (64-bit precision, round to nearest). Agreement between
// the two is strong evidence that the software arithmetic and the algorithms
// are both right, since the two share no code. The powers of ten are a table
// of their own, computed with exact integer arithmetic and rounded to nearest
// even (exact_powers_of_ten.h), not read from src/textio.
//
// Only x86 hosts whose long double is the 80-bit format can run them;
// kHasLongDoubleReference tells.
#ifndef NEJVETSI_TESTS_SUPPORT_LONG_DOUBLE_REFERENCE_H_
#define NEJVETSI_TESTS_SUPPORT_LONG_DOUBLE_REFERENCE_H_

#include <array>
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "support/exact_powers_of_ten.h"
#include "support/host_long_double.h"
#include "textio/extended.h"

namespace nejvetsi::reference {

inline constexpr bool kHasLongDoubleReference =
    NEJVETSI_HAVE_X87_LONG_DOUBLE != 0;

inline constexpr int kFineBase = 0;
inline constexpr int kMiddleBase = 32 - 1;  // index j = 1..15
inline constexpr int kCoarseBase = 47 - 1;  // index k = 1..9

#if NEJVETSI_HAVE_X87_LONG_DOUBLE

inline long double ToLongDouble(textio::Extended x) {
  unsigned char bytes[sizeof(long double)] = {};
  const uint64_t significand = x.significand();
  const uint16_t sign_exponent = x.sign_exponent();
  std::memcpy(bytes, &significand, 8);
  std::memcpy(bytes + 8, &sign_exponent, 2);
  long double value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

inline textio::Extended ToExtended(long double value) {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &value, sizeof value);
  uint64_t significand;
  uint16_t sign_exponent;
  std::memcpy(&significand, bytes, 8);
  std::memcpy(&sign_exponent, bytes + 8, 2);
  return textio::Extended(sign_exponent, significand);
}

// The table entry at index, from exact integers (exact_powers_of_ten.h).
inline long double Power(int index) {
  static const auto table = [] {
    std::array<long double, test_support::kExactPowerCount> out;
    for (int i = 0; i < test_support::kExactPowerCount; ++i) {
      out[i] = ToLongDouble(test_support::ExactPowersOfTen()[i]);
    }
    return out;
  }();
  return table[index];
}

// x times 10^n; volatile stores keep the compiler from merging or reordering
// the steps, so each is one rounded x87 operation.
inline long double ScaleByPowerOfTen(long double x, int32_t n) {
  if (n == 0) return x;
  if (n >= 5120) return INFINITY;
  if (n <= -5120) return 0.0L;
  const bool divide = n < 0;
  const int32_t m = divide ? -n : n;
  volatile long double r = x;
  auto step = [&](long double p) { r = divide ? r / p : r * p; };
  step(Power(kFineBase + m % 32));
  if ((m / 32) % 16 != 0) step(Power(kMiddleBase + (m / 32) % 16));
  if (m / 512 != 0) step(Power(kCoarseBase + m / 512));
  return r;
}

struct ParseResult {
  textio::Extended value;
  bool valid = false;
  bool overflow = false;  // the hardware raised its overflow flag
};

// The token grammar and value of a real number read from text.
inline ParseResult TextToExtended(const uint8_t* text, size_t length) {
  std::feclearexcept(FE_ALL_EXCEPT);
  volatile long double acc = 0.0L;
  size_t i = 0;
  bool negative = false;
  bool valid = true;
  if (i < length && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == length) valid = false;
  int64_t fraction_digits = 0;
  auto digits = [&](bool after_point) {
    while (i < length && text[i] >= '0' && text[i] <= '9') {
      acc = acc * 10.0L;
      acc = acc + static_cast<long double>(text[i] - '0');
      if (after_point) ++fraction_digits;
      ++i;
    }
  };
  digits(false);
  if (valid && i < length && text[i] == '.') {
    ++i;
    digits(true);
  }
  int64_t exponent = 0;
  if (valid && i < length && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool exponent_negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
      exponent_negative = text[i] == '-';
      ++i;
    }
    if (i == length || text[i] < '0' || text[i] > '9') valid = false;
    while (valid && i < length && text[i] >= '0' && text[i] <= '9') {
      if (exponent < (int64_t{1} << 40))
        exponent = exponent * 10 + (text[i] - '0');
      ++i;
    }
    if (exponent_negative) exponent = -exponent;
  }
  if (i != length) valid = false;
  ParseResult result;
  if (!valid) {
    result.overflow = std::fetestexcept(FE_OVERFLOW) != 0;
    result.value = ToExtended(acc);
    return result;
  }
  int64_t n = exponent - fraction_digits;
  if (n > 5120) n = 5120;
  if (n < -5120) n = -5120;
  volatile long double value = ScaleByPowerOfTen(acc, static_cast<int32_t>(n));
  result.overflow = std::fetestexcept(FE_OVERFLOW) != 0;
  if (negative) value = -value;
  result.value = ToExtended(value);
  result.valid = true;
  return result;
}

struct Scaled {
  long double s;
  int32_t exponent;
};

inline int32_t UnbiasedExponent(long double a) {
  return static_cast<int32_t>(ToExtended(a).biased_exponent()) - 16383;
}

inline Scaled DecimalScale(long double a) {
  Scaled r{a, 0};
  while (r.s != 0.0L) {
    const int32_t e = UnbiasedExponent(r.s);
    const int32_t k = (e * 19728) >> 16;  // floor, also for negative e
    if (k == 0) break;
    r.exponent += k;
    r.s = ScaleByPowerOfTen(r.s, -k);
  }
  return r;
}

// Carry digit and 18-digit field of s; round_to < 18 rounds the field half up
// to that many digits.
struct Field {
  bool carry;
  char digits[18];
};

inline Field RawField(long double s) {
  volatile long double scaled = s * 1e17L;
  const long double t = rintl(scaled);
  uint64_t value = static_cast<uint64_t>(t);
  Field f{};
  if (value >= 1000000000000000000ull) {
    f.carry = true;
    value -= 1000000000000000000ull;
  }
  for (int i = 17; i >= 0; --i) {
    f.digits[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return f;
}

inline void RoundField(Field& f, int32_t n) {
  if (n >= 18 || f.digits[n] < '5') return;
  for (int i = n - 1; i >= 0; --i) {
    if (f.digits[i] != '9') {
      ++f.digits[i];
      return;
    }
    f.digits[i] = '0';
  }
  f.carry = true;
}

inline std::string FormatReal(textio::Extended x, int32_t width,
                              int32_t decimals) {
  if (x.biased_exponent() == 0x7FFF) {
    if (x.IsNan()) return "Nan";
    return x.negative() ? "-Inf" : "+Inf";
  }
  const bool negative = x.negative();
  const long double a = fabsl(ToLongDouble(x));
  std::string text;
  Scaled sc{a, 0};
  bool exponent_form = decimals < 0;
  if (exponent_form || a >= 10.0L) {
    sc = DecimalScale(a);
    if (sc.exponent > 35) exponent_form = true;
  }
  if (!exponent_form) {
    const int32_t d = decimals > 216 ? 216 : decimals;
    const int32_t n = sc.exponent + 1 + d;
    Field f = RawField(sc.s);
    RoundField(f, n);
    if (negative) text += '-';
    if (f.carry) text += '1';
    auto digit = [&](int32_t i) { return i < 18 ? f.digits[i] : '0'; };
    for (int32_t i = 0; i <= sc.exponent; ++i) text += digit(i);
    if (d > 0) {
      text += '.';
      for (int32_t i = sc.exponent + 1; i < n; ++i) text += digit(i);
    }
    return text;
  }
  const int32_t n = width < 10 ? 2 : width > 26 ? 18 : width - 8;
  Field f = RawField(sc.s);
  int32_t e = sc.exponent;
  char shown[18];
  if (f.carry) {
    // s in [10, 16): the carry is the first significant digit.
    RoundField(f, n - 1);
    shown[0] = '1';
    std::memcpy(shown + 1, f.digits, static_cast<size_t>(n - 1));
    ++e;
  } else {
    RoundField(f, n);
    if (f.carry) {
      shown[0] = '1';
      std::memset(shown + 1, '0', static_cast<size_t>(n - 1));
      ++e;
    } else {
      std::memcpy(shown, f.digits, static_cast<size_t>(n));
    }
  }
  text += negative ? '-' : ' ';
  text += shown[0];
  text += '.';
  text.append(shown + 1, static_cast<size_t>(n - 1));
  text += 'E';
  text += e < 0 ? '-' : '+';
  const int32_t magnitude = e < 0 ? -e : e;
  text += static_cast<char>('0' + magnitude / 1000);
  text += static_cast<char>('0' + magnitude / 100 % 10);
  text += static_cast<char>('0' + magnitude / 10 % 10);
  text += static_cast<char>('0' + magnitude % 10);
  return text;
}

#endif

}  // namespace nejvetsi::reference

#endif  // NEJVETSI_TESTS_SUPPORT_LONG_DOUBLE_REFERENCE_H_
