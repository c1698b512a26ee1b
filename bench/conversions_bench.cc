// Number conversions in nanoseconds a call, side by side over the same
// inputs: the software conversions, the C library's strtold and snprintf, and
// the same steps on the host's x87 unit
// (tests/support/long_double_reference.h).
//
// Each row takes one class of input, 1024 of them in turn, one call an
// iteration, so that the Time column is the time of one call:
//   reading   short decimals ("4.5", "-123.0625"), 19 to 25 digits, 30 to 64
//             digits (the token's limit), and short ones with exponents from
//             e-300 to e+4000;
//   writing   doubles widened, as the dialogue writes them, from 0 to 1000,
//             from 1e6 to 1e18 and from 1e-5 to 1e-1 in the fixed form (width
//             1, 3 decimals, against "%.3Lf"), and across the double range in
//             the exponent form (width 26, 18 digits, against "%.17Le").
//
//   build/release/bench/conversions_bench
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/fpu.h"
#include "support/long_double_reference.h"
#include "textio/extended_arithmetic.h"
#include "textio/format_real.h"
#include "textio/text_to_extended.h"

namespace {

using nejvetsi::textio::Extended;

constexpr size_t kInputCount = 1024;

enum class TokenClass { kShort, kDigits19To25, kDigits30To64, kExponent };

std::string Digits(std::mt19937_64& random, int count) {
  std::string out;
  out += static_cast<char>('1' + random() % 9);
  while (static_cast<int>(out.size()) < count) {
    out += static_cast<char>('0' + random() % 10);
  }
  return out;
}

// A digit run with a point somewhere inside it, or none.
std::string WithPoint(std::mt19937_64& random, std::string digits) {
  if (digits.size() > 1 && random() % 2 != 0) {
    digits.insert(1 + random() % (digits.size() - 1), 1, '.');
  }
  return digits;
}

std::vector<std::string> MakeTokens(TokenClass kind) {
  std::mt19937_64 random(7 + static_cast<int>(kind));
  std::vector<std::string> out;
  while (out.size() < kInputCount) {
    std::string token = random() % 4 == 0 ? "-" : "";
    switch (kind) {
      case TokenClass::kShort:
        // As typed: up to 5 integer digits and up to 4 decimals.
        token += std::to_string(random() % 100000);
        if (random() % 4 != 0) {
          token += '.' + std::to_string(random() % 10000);
        }
        break;
      case TokenClass::kDigits19To25:
        token += WithPoint(random, Digits(random, 19 + random() % 7));
        break;
      case TokenClass::kDigits30To64:
        token += WithPoint(random, Digits(random, 30 + random() % 35));
        break;
      case TokenClass::kExponent:
        token += WithPoint(random, Digits(random, 1 + random() % 6));
        token += 'e' + std::to_string(static_cast<int>(random() % 4301) - 300);
        break;
    }
    out.push_back(token);
  }
  return out;
}

const std::vector<std::string>& Tokens(TokenClass kind) {
  static const std::vector<std::string> tokens[] = {
      MakeTokens(TokenClass::kShort), MakeTokens(TokenClass::kDigits19To25),
      MakeTokens(TokenClass::kDigits30To64), MakeTokens(TokenClass::kExponent)};
  return tokens[static_cast<int>(kind)];
}

void BM_TextToExtended(benchmark::State& state, TokenClass kind) {
  nejvetsi::runtime::ResetFpu();
  const auto& tokens = Tokens(kind);
  size_t i = 0;
  for (auto _ : state) {
    const std::string& token = tokens[i++ % kInputCount];
    benchmark::DoNotOptimize(nejvetsi::textio::TextToExtended(
        reinterpret_cast<const uint8_t*>(token.data()), token.size()));
  }
}

void BM_Strtold(benchmark::State& state, TokenClass kind) {
  const auto& tokens = Tokens(kind);
  size_t i = 0;
  for (auto _ : state) {
    const std::string& token = tokens[i++ % kInputCount];
    benchmark::DoNotOptimize(std::strtold(token.c_str(), nullptr));
  }
}

#define NEJVETSI_READING_ROWS(function)                           \
  BENCHMARK_CAPTURE(function, short, TokenClass::kShort);         \
  BENCHMARK_CAPTURE(function, 19to25, TokenClass::kDigits19To25); \
  BENCHMARK_CAPTURE(function, 30to64, TokenClass::kDigits30To64); \
  BENCHMARK_CAPTURE(function, exponent, TokenClass::kExponent)

NEJVETSI_READING_ROWS(BM_TextToExtended);
NEJVETSI_READING_ROWS(BM_Strtold);

enum class ValueRange { kZeroTo1000, k1e6To1e18, k1em5To1em1, kDoubles };

// Doubles spread evenly in the logarithm over the range, both signs.
std::vector<Extended> MakeValues(ValueRange range) {
  std::mt19937_64 random(11 + static_cast<int>(range));
  std::vector<Extended> out;
  while (out.size() < kInputCount) {
    const double unit = std::uniform_real_distribution<double>(0, 1)(random);
    double value = 0;
    switch (range) {
      case ValueRange::kZeroTo1000:
        value = 1000 * unit;
        break;
      case ValueRange::k1e6To1e18:
        value = std::pow(10.0, 6 + 12 * unit);
        break;
      case ValueRange::k1em5To1em1:
        value = std::pow(10.0, -5 + 4 * unit);
        break;
      case ValueRange::kDoubles:
        value = std::pow(10.0, -300 + 600 * unit);
        break;
    }
    if (random() % 4 == 0) value = -value;
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    out.push_back(nejvetsi::textio::WidenDouble(bits));
  }
  return out;
}

const std::vector<Extended>& Values(ValueRange range) {
  static const std::vector<Extended> values[] = {
      MakeValues(ValueRange::kZeroTo1000), MakeValues(ValueRange::k1e6To1e18),
      MakeValues(ValueRange::k1em5To1em1), MakeValues(ValueRange::kDoubles)};
  return values[static_cast<int>(range)];
}

// Fixed form, width 1 and 3 decimals; the doubles' row takes the exponent
// form, width 26.
void BM_FormatReal(benchmark::State& state, ValueRange range) {
  nejvetsi::runtime::ResetFpu();
  const auto& values = Values(range);
  const bool exponent_form = range == ValueRange::kDoubles;
  const int32_t width = exponent_form ? 26 : 1;
  const int32_t decimals = exponent_form ? -1 : 3;
  char text[nejvetsi::textio::kMaxRealTextLength];
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(nejvetsi::textio::FormatReal(
        values[i++ % kInputCount], width, decimals, text));
    benchmark::ClobberMemory();
  }
}

#if NEJVETSI_HAVE_X87_LONG_DOUBLE

void BM_Snprintf(benchmark::State& state, ValueRange range) {
  std::vector<long double> values;
  for (Extended x : Values(range)) {
    values.push_back(nejvetsi::reference::ToLongDouble(x));
  }
  const char* const format = range == ValueRange::kDoubles ? "%.17Le" : "%.3Lf";
  char text[512];
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        std::snprintf(text, sizeof text, format, values[i++ % kInputCount]));
    benchmark::ClobberMemory();
  }
}

#endif

#define NEJVETSI_WRITING_ROWS(function)                             \
  BENCHMARK_CAPTURE(function, 0to1000, ValueRange::kZeroTo1000);    \
  BENCHMARK_CAPTURE(function, 1e6to1e18, ValueRange::k1e6To1e18);   \
  BENCHMARK_CAPTURE(function, 1em5to1em1, ValueRange::k1em5To1em1); \
  BENCHMARK_CAPTURE(function, exponent_form, ValueRange::kDoubles)

NEJVETSI_WRITING_ROWS(BM_FormatReal);

#if NEJVETSI_HAVE_X87_LONG_DOUBLE

NEJVETSI_WRITING_ROWS(BM_Snprintf);

void BM_ReferenceTextToExtended(benchmark::State& state, TokenClass kind) {
  const auto& tokens = Tokens(kind);
  size_t i = 0;
  for (auto _ : state) {
    const std::string& token = tokens[i++ % kInputCount];
    benchmark::DoNotOptimize(nejvetsi::reference::TextToExtended(
        reinterpret_cast<const uint8_t*>(token.data()), token.size()));
  }
}
NEJVETSI_READING_ROWS(BM_ReferenceTextToExtended);

void BM_ReferenceFormatReal(benchmark::State& state, ValueRange range) {
  const auto& values = Values(range);
  const bool exponent_form = range == ValueRange::kDoubles;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(nejvetsi::reference::FormatReal(
        values[i++ % kInputCount], exponent_form ? 26 : 1,
        exponent_form ? -1 : 3));
  }
}
NEJVETSI_WRITING_ROWS(BM_ReferenceFormatReal);

#endif

}  // namespace

BENCHMARK_MAIN();
