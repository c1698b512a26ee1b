// Reference versions of the number conversions, written a second time on the
// host's x87 long double, for differential tests, fuzzers and benchmarks.
//
// They follow the same steps as src/textio (text_to_extended.cc,
// format_real.cc) but do every operation on the hardware unit under the host's
// default control word (64-bit precision, round to nearest). Agreement between
// the two is strong evidence that the software arithmetic and the algorithms
// are both right, since the two share no code. The powers of ten are a table
// of their own, computed with exact integer arithmetic and rounded to nearest
// even.
//
// Only x86 hosts whose long double is the 80-bit format can run them;
// kHasLongDoubleReference tells.
#ifndef NEJVETSI_TESTS_SUPPORT_LONG_DOUBLE_REFERENCE_H_
#define NEJVETSI_TESTS_SUPPORT_LONG_DOUBLE_REFERENCE_H_

#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "support/host_long_double.h"
#include "textio/extended.h"

namespace nejvetsi::reference {

inline constexpr bool kHasLongDoubleReference =
    NEJVETSI_HAVE_X87_LONG_DOUBLE != 0;

// The 56 powers of ten as (sign-and-exponent word, significand): 10^0..10^31,
// then 10^(32j) for j = 1..15, then 10^(512k) for k = 1..9.
struct PowerBits {
  uint16_t sign_exponent;
  uint64_t significand;
};
inline constexpr PowerBits kPowerBits[56] = {
    {0x3FFF, 0x8000000000000000},  // 1e0
    {0x4002, 0xA000000000000000},  // 1e1
    {0x4005, 0xC800000000000000},  // 1e2
    {0x4008, 0xFA00000000000000},  // 1e3
    {0x400C, 0x9C40000000000000},  // 1e4
    {0x400F, 0xC350000000000000},  // 1e5
    {0x4012, 0xF424000000000000},  // 1e6
    {0x4016, 0x9896800000000000},  // 1e7
    {0x4019, 0xBEBC200000000000},  // 1e8
    {0x401C, 0xEE6B280000000000},  // 1e9
    {0x4020, 0x9502F90000000000},  // 1e10
    {0x4023, 0xBA43B74000000000},  // 1e11
    {0x4026, 0xE8D4A51000000000},  // 1e12
    {0x402A, 0x9184E72A00000000},  // 1e13
    {0x402D, 0xB5E620F480000000},  // 1e14
    {0x4030, 0xE35FA931A0000000},  // 1e15
    {0x4034, 0x8E1BC9BF04000000},  // 1e16
    {0x4037, 0xB1A2BC2EC5000000},  // 1e17
    {0x403A, 0xDE0B6B3A76400000},  // 1e18
    {0x403E, 0x8AC7230489E80000},  // 1e19
    {0x4041, 0xAD78EBC5AC620000},  // 1e20
    {0x4044, 0xD8D726B7177A8000},  // 1e21
    {0x4048, 0x878678326EAC9000},  // 1e22
    {0x404B, 0xA968163F0A57B400},  // 1e23
    {0x404E, 0xD3C21BCECCEDA100},  // 1e24
    {0x4052, 0x84595161401484A0},  // 1e25
    {0x4055, 0xA56FA5B99019A5C8},  // 1e26
    {0x4058, 0xCECB8F27F4200F3A},  // 1e27
    {0x405C, 0x813F3978F8940984},  // 1e28
    {0x405F, 0xA18F07D736B90BE5},  // 1e29
    {0x4062, 0xC9F2C9CD04674EDF},  // 1e30
    {0x4065, 0xFC6F7C4045812296},  // 1e31
    {0x4069, 0x9DC5ADA82B70B59E},  // 1e32
    {0x40D3, 0xC2781F49FFCFA6D5},  // 1e64
    {0x413D, 0xEFB3AB16C59B14A3},  // 1e96
    {0x41A8, 0x93BA47C980E98CE0},  // 1e128
    {0x4212, 0xB616A12B7FE617AA},  // 1e160
    {0x427C, 0xE070F78D3927556B},  // 1e192
    {0x42E7, 0x8A5296FFE33CC930},  // 1e224
    {0x4351, 0xAA7EEBFB9DF9DE8E},  // 1e256
    {0x43BB, 0xD226FC195C6A2F8C},  // 1e288
    {0x4426, 0x81842F29F2CCE376},  // 1e320
    {0x4490, 0x9FA42700DB900AD2},  // 1e352
    {0x44FA, 0xC4C5E310AEF8AA17},  // 1e384
    {0x4564, 0xF28A9C07E9B09C59},  // 1e416
    {0x45CF, 0x957A4AE1EBF7F3D4},  // 1e448
    {0x4639, 0xB83ED8DC0795A262},  // 1e480
    {0x46A3, 0xE319A0AEA60E91C7},  // 1e512
    {0x4D48, 0xC976758681750C17},  // 1e1024
    {0x53ED, 0xB2B8353B3993A7E4},  // 1e1536
    {0x5A92, 0x9E8B3B5DC53D5DE5},  // 1e2048
    {0x6137, 0x8CA554C020A1F0A6},  // 1e2560
    {0x67DB, 0xF9895D25D88B5A8B},  // 1e3072
    {0x6E80, 0xDD5DC8A2BF27F3F8},  // 1e3584
    {0x7525, 0xC46052028A20979B},  // 1e4096
    {0x7BCA, 0xAE3511626ED559F0},  // 1e4608
};
inline constexpr int kFineBase = 0;
inline constexpr int kMiddleBase = 32 - 1;  // index j = 1..15
inline constexpr int kCoarseBase = 47 - 1;  // index k = 1..9

// Exponent of the table entry at index i (for the tests' own checks).
constexpr int32_t PowerOfEntry(int i) {
  return i < 32 ? i : i < 47 ? 32 * (i - 31) : 512 * (i - 46);
}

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

inline long double Power(int index) {
  return ToLongDouble(textio::Extended(kPowerBits[index].sign_exponent,
                                       kPowerBits[index].significand));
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
