// Number conversions in nanoseconds a call, side by side over the same
// inputs: the software conversions, the same steps on the host's x87 unit
// (tests/support/long_double_reference.h), and the C library's strtold and
// snprintf. The inputs are the kinds the dialogue meets: short decimals,
// long digit runs, exponents large and small.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "support/long_double_reference.h"
#include "textio/extended_arithmetic.h"
#include "textio/format_real.h"
#include "textio/fpu.h"
#include "textio/text_to_extended.h"

namespace {

using nejvetsi::textio::Extended;

constexpr size_t kInputCount = 1024;

const std::vector<std::string>& Tokens() {
  static const std::vector<std::string> tokens = [] {
    std::mt19937_64 random(7);
    std::vector<std::string> out;
    const char* const fixed[] = {"3",
                                 "4.5",
                                 "-12.75",
                                 "0.1",
                                 "2.0005",
                                 "123.456",
                                 "1e10",
                                 "6.02214076e23",
                                 "-1.5E-300",
                                 "3.14159265358979323846",
                                 "123456789012345678901234",
                                 "1e4000"};
    for (const char* token : fixed) out.emplace_back(token);
    while (out.size() < kInputCount) {
      std::string token;
      if (random() % 4 == 0) token += '-';
      token += std::to_string(random() % 100000);
      if (random() % 2) {
        token += '.';
        const int decimals = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < decimals; ++i) {
          token += static_cast<char>('0' + random() % 10);
        }
      }
      if (random() % 4 == 0) {
        token += 'e';
        token += std::to_string(static_cast<int>(random() % 600) - 300);
      }
      out.push_back(token);
    }
    return out;
  }();
  return tokens;
}

// Doubles widened, as the dialogue writes them: mostly everyday magnitudes,
// some anywhere in the double range.
const std::vector<Extended>& Values() {
  static const std::vector<Extended> values = [] {
    nejvetsi::textio::ResetFpu();
    std::vector<Extended> out;
    for (const std::string& token : Tokens()) {
      const auto result = nejvetsi::textio::TextToExtended(
          reinterpret_cast<const uint8_t*>(token.data()), token.size());
      // Keep them within the double range, as the dialogue's values are.
      if (result.value.biased_exponent() > 0x3FFF + 1023 ||
          result.value.biased_exponent() < 0x3FFF - 1022) {
        out.push_back(nejvetsi::textio::WidenDouble(0x40091EB851EB851F));
      } else {
        out.push_back(result.value);
      }
    }
    return out;
  }();
  return values;
}

// The values below 10^6 only, where the C library prints no more digits
// than FormatReal does.
const std::vector<Extended>& EverydayValues() {
  static const std::vector<Extended> values = [] {
    std::vector<Extended> out;
    for (Extended x : Values()) {
      if (x.biased_exponent() < 0x3FFF + 20) out.push_back(x);
    }
    while (out.size() < kInputCount) out.push_back(out[out.size() % 7]);
    out.resize(kInputCount);
    return out;
  }();
  return values;
}

void BM_TextToExtended(benchmark::State& state) {
  nejvetsi::textio::ResetFpu();
  const auto& tokens = Tokens();
  size_t i = 0;
  for (auto _ : state) {
    const std::string& token = tokens[i++ % kInputCount];
    benchmark::DoNotOptimize(nejvetsi::textio::TextToExtended(
        reinterpret_cast<const uint8_t*>(token.data()), token.size()));
  }
}
BENCHMARK(BM_TextToExtended);

void BM_Strtold(benchmark::State& state) {
  const auto& tokens = Tokens();
  size_t i = 0;
  for (auto _ : state) {
    const std::string& token = tokens[i++ % kInputCount];
    benchmark::DoNotOptimize(std::strtold(token.c_str(), nullptr));
  }
}
BENCHMARK(BM_Strtold);

void FormatWith(benchmark::State& state, int32_t width, int32_t decimals,
                const std::vector<Extended>& values = Values()) {
  nejvetsi::textio::ResetFpu();
  char text[nejvetsi::textio::kMaxRealTextLength];
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(nejvetsi::textio::FormatReal(
        values[i++ % kInputCount], width, decimals, text));
    benchmark::ClobberMemory();
  }
}

void BM_FormatRealFixed3(benchmark::State& state) { FormatWith(state, 1, 3); }
BENCHMARK(BM_FormatRealFixed3);

void BM_FormatRealFixed3Everyday(benchmark::State& state) {
  FormatWith(state, 1, 3, EverydayValues());
}
BENCHMARK(BM_FormatRealFixed3Everyday);

void BM_FormatRealExponent(benchmark::State& state) {
  FormatWith(state, 26, -1);
}
BENCHMARK(BM_FormatRealExponent);

#if NEJVETSI_HAVE_X87_LONG_DOUBLE

std::vector<long double> LongDoubles(const std::vector<Extended>& from) {
  std::vector<long double> out;
  for (Extended x : from) out.push_back(nejvetsi::reference::ToLongDouble(x));
  return out;
}

void SnprintfWith(benchmark::State& state, const char* format,
                  const std::vector<Extended>& from = Values()) {
  const std::vector<long double> values = LongDoubles(from);
  char text[512];
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        std::snprintf(text, sizeof text, format, values[i++ % kInputCount]));
    benchmark::ClobberMemory();
  }
}

void BM_SnprintfFixed3(benchmark::State& state) {
  SnprintfWith(state, "%.3Lf");
}
BENCHMARK(BM_SnprintfFixed3);

void BM_SnprintfFixed3Everyday(benchmark::State& state) {
  SnprintfWith(state, "%.3Lf", EverydayValues());
}
BENCHMARK(BM_SnprintfFixed3Everyday);

void BM_SnprintfExponent(benchmark::State& state) {
  SnprintfWith(state, "%.17Le");
}
BENCHMARK(BM_SnprintfExponent);

void BM_ReferenceTextToExtended(benchmark::State& state) {
  const auto& tokens = Tokens();
  size_t i = 0;
  for (auto _ : state) {
    const std::string& token = tokens[i++ % kInputCount];
    benchmark::DoNotOptimize(nejvetsi::reference::TextToExtended(
        reinterpret_cast<const uint8_t*>(token.data()), token.size()));
  }
}
BENCHMARK(BM_ReferenceTextToExtended);

void ReferenceFormatWith(benchmark::State& state, int32_t width,
                         int32_t decimals) {
  const auto& values = Values();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(nejvetsi::reference::FormatReal(
        values[i++ % kInputCount], width, decimals));
  }
}

void BM_ReferenceFormatRealFixed3(benchmark::State& state) {
  ReferenceFormatWith(state, 1, 3);
}
BENCHMARK(BM_ReferenceFormatRealFixed3);

void BM_ReferenceFormatRealExponent(benchmark::State& state) {
  ReferenceFormatWith(state, 26, -1);
}
BENCHMARK(BM_ReferenceFormatRealExponent);

#endif

}  // namespace

BENCHMARK_MAIN();
