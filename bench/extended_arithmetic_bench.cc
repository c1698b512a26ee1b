// Time per operation of the software extended arithmetic, each beside the
// same operation on the host's x87 unit (long double), on arrays of varied
// operands so that neither side can fold constants or predict every branch.
//
//   build/release/bench/extended_arithmetic_bench
//
// The software figures are the *_Software rows, the unit's the *_X87 rows;
// the "per_op" counter is the time of one operation.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/fpu.h"
#include "support/long_double_reference.h"
#include "support/operand_generator.h"
#include "textio/extended.h"
#include "textio/extended_arithmetic.h"
#include "textio/powers_of_ten.h"

namespace nejvetsi::textio {
namespace {

// Builds fixed arrays of extended operands, runs one operation over a whole array in each
// benchmark iteration, and turns the measured time into a time per operation. The software rows
// loop over Extended values. The x87 rows take the same arrays through ToLongDoubles, so element i
// is the same number on both sides. All operand preparation comes before the timed loop, and
// PerOperation closes each row after it. Its divisor relies on every inner loop making exactly
// kCount passes.
constexpr int kCount = 1024;

// Only the generator's raw numbers: the operands here are ordinary ones.
constexpr uint64_t kSeed = 12345;

// Normal values of both signs with exponents within 2^+-spread of one, so
// that no product or quotient leaves the range; most pairs are inexact.
std::vector<Extended> Operands(uint64_t seed, int spread) {
  test_support::OperandGenerator random(kSeed);
  // The seed is a number of draws to skip, not a generator seed: the generator always starts from
  // kSeed, so equal arguments give equal operands in every row.
  for (uint64_t i = 0; i < seed; ++i) random.Next();
  std::vector<Extended> values;
  for (int i = 0; i < kCount; ++i) {
    const uint64_t r = random.Next();
    // The remainder runs from 0 to 2 * spread, so with spread 70 it is 0 to 140 and the unbiased
    // exponent -70 to 70. The sign comes from bit 40 of the same draw, the significand from a
    // second one.
    const int exponent = Extended::kExponentBias +
                         static_cast<int>(r % (2 * spread + 1)) - spread;
    values.push_back(
        Extended::FromFields((r >> 40) & 1, static_cast<uint16_t>(exponent),
                             random.Next() | Extended::kIntegerBit));
  }
  return values;
}

#if NEJVETSI_HAVE_X87_LONG_DOUBLE
using reference::ToLongDouble;
std::vector<long double> ToLongDoubles(const std::vector<Extended>& values) {
  std::vector<long double> result;
  for (const Extended x : values) result.push_back(ToLongDouble(x));
  return result;
}
#endif

void PerOperation(benchmark::State& state) {
  // A rate divides the count by the elapsed time, and kInvert turns that into time per operation:
  // 1,000,000 iterations in 2 seconds are 1.024e9 operations, about 1.95 ns each. It must be
  // called after the loop, once the iteration count is final.
  state.counters["per_op"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kCount,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <Extended (*kOperation)(Extended, Extended)>
void BinarySoftware(benchmark::State& state, int spread) {
  runtime::ResetFpu();
  const std::vector<Extended> a = Operands(1, spread);
  const std::vector<Extended> b = Operands(2, spread);
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) {
      Extended r = kOperation(a[i], b[i]);
      benchmark::DoNotOptimize(r);
    }
  }
  PerOperation(state);
}

void BM_Add_Software(benchmark::State& state) {
  // With spread 70 the two exponents differ by up to 140, more than the 64 bits of a significand,
  // so the pairs range from full overlap to none. Mixed signs bring in subtraction too.
  BinarySoftware<Add>(state, 70);
}
void BM_Multiply_Software(benchmark::State& state) {
  BinarySoftware<Multiply>(state, 1000);
}
void BM_Divide_Software(benchmark::State& state) {
  BinarySoftware<Divide>(state, 1000);
}

void BM_RoundToInteger_Software(benchmark::State& state) {
  runtime::ResetFpu();
  const std::vector<Extended> a = Operands(3, 70);
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) {
      Extended r = RoundToInteger(a[i]);
      benchmark::DoNotOptimize(r);
    }
  }
  PerOperation(state);
}

void BM_NarrowToDouble_Software(benchmark::State& state) {
  runtime::ResetFpu();
  const std::vector<Extended> a = Operands(4, 1000);
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) {
      uint64_t r = NarrowToDouble(a[i]);
      benchmark::DoNotOptimize(r);
    }
  }
  PerOperation(state);
}

// Pairs for the comparisons: one in four the same value, one in four the
// same sign and exponent, the rest as Operands gives them.
std::vector<Extended> ComparedWith(const std::vector<Extended>& a) {
  std::vector<Extended> b = Operands(6, 70);
  test_support::OperandGenerator random(kSeed + 6);
  for (int i = 0; i < kCount; ++i) {
    switch (random.Below(4)) {
      case 0:
        b[i] = a[i];
        break;
      case 1:
        b[i] = Extended(a[i].sign_exponent(), b[i].significand());
        break;
    }
  }
  return b;
}

// Compare as an equality test and as an ordering test, the questions that
// the program asks of FCOM, each answered by one call, as by a library of
// functions: Compare is inline, and each call holds only what its question
// needs of it. Their instructions a call are the figures of these rows.
[[gnu::noinline]] bool EqualInSoftware(Extended a, Extended b) {
  return Compare(a, b) == Ordering::kEqual;
}
[[gnu::noinline]] bool LessInSoftware(Extended a, Extended b) {
  return Compare(a, b) == Ordering::kLess;
}

template <bool kLess>
void CompareSoftware(benchmark::State& state) {
  runtime::ResetFpu();
  const std::vector<Extended> a = Operands(1, 70);
  const std::vector<Extended> b = ComparedWith(a);
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) {
      bool r = kLess ? LessInSoftware(a[i], b[i]) : EqualInSoftware(a[i], b[i]);
      benchmark::DoNotOptimize(r);
    }
  }
  PerOperation(state);
}
void BM_CompareEqual_Software(benchmark::State& state) {
  CompareSoftware<false>(state);
}
void BM_CompareLess_Software(benchmark::State& state) {
  CompareSoftware<true>(state);
}

// Doubles as the dialogue reads them: the narrowings of varied operands.
std::vector<uint64_t> Doubles() {
  runtime::ResetFpu();
  std::vector<uint64_t> doubles;
  for (const Extended x : Operands(7, 1000)) {
    doubles.push_back(NarrowToDouble(x));
  }
  return doubles;
}

void BM_WidenDouble_Software(benchmark::State& state) {
  runtime::ResetFpu();
  const std::vector<uint64_t> a = Doubles();
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) {
      Extended r = WidenDouble(a[i]);
      benchmark::DoNotOptimize(r);
    }
  }
  PerOperation(state);
}

std::vector<int32_t> ScaleExponents() {
  test_support::OperandGenerator random(kSeed);
  std::vector<int32_t> exponents;
  for (int i = 0; i < kCount; ++i) {
    // Gives -4900 to 4900. With operands of magnitude 1/8 to under 16 (spread 3), the scaled
    // results stay within the normal extended range, which ends near 1e4932 and 1e-4932.
    exponents.push_back(static_cast<int32_t>(random.Next() % 9801) - 4900);
  }
  return exponents;
}

void BM_ScaleByPowerOfTen_Software(benchmark::State& state) {
  runtime::ResetFpu();
  const std::vector<Extended> a = Operands(5, 3);
  const std::vector<int32_t> n = ScaleExponents();
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) {
      Extended r = ScaleByPowerOfTen(a[i], n[i]);
      benchmark::DoNotOptimize(r);
    }
  }
  PerOperation(state);
}

#if NEJVETSI_HAVE_X87_LONG_DOUBLE

template <typename F>
void BinaryX87(benchmark::State& state, int spread, F operation) {
  const std::vector<long double> a = ToLongDoubles(Operands(1, spread));
  const std::vector<long double> b = ToLongDoubles(Operands(2, spread));
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) {
      long double r = operation(a[i], b[i]);
      benchmark::DoNotOptimize(r);
    }
  }
  PerOperation(state);
}

void BM_Add_X87(benchmark::State& state) {
  BinaryX87(state, 70, [](long double x, long double y) { return x + y; });
}
void BM_Multiply_X87(benchmark::State& state) {
  BinaryX87(state, 1000, [](long double x, long double y) { return x * y; });
}
void BM_Divide_X87(benchmark::State& state) {
  BinaryX87(state, 1000, [](long double x, long double y) { return x / y; });
}

void BM_RoundToInteger_X87(benchmark::State& state) {
  const std::vector<long double> a = ToLongDoubles(Operands(3, 70));
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) {
      long double r = a[i];
      // frndint rounds the top of the x87 stack in place, hence the "+t" constraint, in the
      // direction the unit's control word sets.
      __asm__("frndint" : "+t"(r));
      benchmark::DoNotOptimize(r);
    }
  }
  PerOperation(state);
}

void BM_NarrowToDouble_X87(benchmark::State& state) {
  const std::vector<long double> a = ToLongDoubles(Operands(4, 1000));
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) {
      double r = static_cast<double>(a[i]);
      benchmark::DoNotOptimize(r);
    }
  }
  PerOperation(state);
}

// FCOM and a test of its condition codes, as the compiler writes a == b and
// a < b on long doubles.
template <bool kLess>
void CompareX87(benchmark::State& state) {
  const std::vector<Extended> a_values = Operands(1, 70);
  const std::vector<long double> a = ToLongDoubles(a_values);
  const std::vector<long double> b = ToLongDoubles(ComparedWith(a_values));
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) {
      bool r = kLess ? a[i] < b[i] : a[i] == b[i];
      benchmark::DoNotOptimize(r);
    }
  }
  PerOperation(state);
}
void BM_CompareEqual_X87(benchmark::State& state) { CompareX87<false>(state); }
void BM_CompareLess_X87(benchmark::State& state) { CompareX87<true>(state); }

void BM_WidenDouble_X87(benchmark::State& state) {
  std::vector<double> a;
  for (const uint64_t bits : Doubles()) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    a.push_back(d);
  }
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) {
      long double r = a[i];
      benchmark::DoNotOptimize(r);
    }
  }
  PerOperation(state);
}

void BM_ScaleByPowerOfTen_X87(benchmark::State& state) {
  long double powers[kPowersOfTenCount];
  for (int i = 0; i < kPowersOfTenCount; ++i) {
    // Widened once ahead of the loop, so the timing covers only the scaling.
    powers[i] = ToLongDouble(PowersOfTen[i]);
  }
  const std::vector<long double> a = ToLongDoubles(Operands(5, 3));
  const std::vector<int32_t> n = ScaleExponents();
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) {
      long double x = a[i];
      const int32_t e = n[i];
      // Negating after the cast to unsigned is defined for every int32_t, the lowest included.
      const uint32_t m =
          e > 0 ? static_cast<uint32_t>(e) : -static_cast<uint32_t>(e);
      // The exponent splits as m = 512 * coarse + 32 * middle + m % 32. For 4900 that is 9, 9 and
      // 4, so x is multiplied by 10^4, 10^288 and 10^4608.
      const uint32_t middle = (m / 32) % 16;
      const uint32_t coarse = m / 512;
      if (e > 0) {
        x *= powers[kFineIndex + m % 32];
        // The middle and coarse groups have no entry for a zero digit, hence the test and the - 1;
        // the fine group is indexed from zero.
        if (middle != 0) x *= powers[kMiddleIndex + middle - 1];
        if (coarse != 0) x *= powers[kCoarseIndex + coarse - 1];
      } else if (e < 0) {
        // Negative exponents divide by the positive power, so the table needs no negative ones.
        x /= powers[kFineIndex + m % 32];
        if (middle != 0) x /= powers[kMiddleIndex + middle - 1];
        if (coarse != 0) x /= powers[kCoarseIndex + coarse - 1];
      }
      benchmark::DoNotOptimize(x);
    }
  }
  PerOperation(state);
}

#endif  // NEJVETSI_HAVE_X87_LONG_DOUBLE

// Each operation beside its counterpart on the unit, so that the two rows of a
// pair are timed close together on a machine whose speed drifts.
BENCHMARK(BM_Add_Software);
#if NEJVETSI_HAVE_X87_LONG_DOUBLE
BENCHMARK(BM_Add_X87);
#endif
BENCHMARK(BM_Multiply_Software);
#if NEJVETSI_HAVE_X87_LONG_DOUBLE
BENCHMARK(BM_Multiply_X87);
#endif
BENCHMARK(BM_Divide_Software);
#if NEJVETSI_HAVE_X87_LONG_DOUBLE
BENCHMARK(BM_Divide_X87);
#endif
BENCHMARK(BM_RoundToInteger_Software);
#if NEJVETSI_HAVE_X87_LONG_DOUBLE
BENCHMARK(BM_RoundToInteger_X87);
#endif
BENCHMARK(BM_NarrowToDouble_Software);
#if NEJVETSI_HAVE_X87_LONG_DOUBLE
BENCHMARK(BM_NarrowToDouble_X87);
#endif
BENCHMARK(BM_CompareEqual_Software);
#if NEJVETSI_HAVE_X87_LONG_DOUBLE
BENCHMARK(BM_CompareEqual_X87);
#endif
BENCHMARK(BM_CompareLess_Software);
#if NEJVETSI_HAVE_X87_LONG_DOUBLE
BENCHMARK(BM_CompareLess_X87);
#endif
BENCHMARK(BM_WidenDouble_Software);
#if NEJVETSI_HAVE_X87_LONG_DOUBLE
BENCHMARK(BM_WidenDouble_X87);
#endif
BENCHMARK(BM_ScaleByPowerOfTen_Software);
#if NEJVETSI_HAVE_X87_LONG_DOUBLE
BENCHMARK(BM_ScaleByPowerOfTen_X87);
#endif

}  // namespace
}  // namespace nejvetsi::textio

BENCHMARK_MAIN();
