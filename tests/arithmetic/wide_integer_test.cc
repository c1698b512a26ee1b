// The portable 128-bit steps (four 32x32 products, long division by 32-bit
// digits) and the selected ones against the compiler's own 128-bit integers.
#include "textio/wide_integer.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "support/operand_generator.h"

namespace nejvetsi::textio {
namespace {

#ifdef __SIZEOF_INT128__
__extension__ typedef unsigned __int128 Reference;

uint64_t Bits(test_support::OperandGenerator& generator) {
  // Values with long runs of ones or zeros are where carries go wrong.
  uint64_t r = generator.Next();
  switch (generator.Below(4)) {
    case 0:
      return ~uint64_t{0} >> generator.Below(64);
    case 1:
      return r | (~uint64_t{0} << generator.Below(64));
    default:
      return r;
  }
}

TEST(WideIntegerTest, MultiplyMatchesTheCompiler) {
  test_support::OperandGenerator generator(1);
  for (int i = 0; i < 200000; ++i) {
    const uint64_t a = Bits(generator), b = Bits(generator);
    const Reference expected = static_cast<Reference>(a) * b;
    for (const Uint128 actual :
         {MultiplyWidePortable(a, b), MultiplyWide(a, b)}) {
      ASSERT_EQ(actual.high, static_cast<uint64_t>(expected >> 64))
          << a << " " << b;
      ASSERT_EQ(actual.low, static_cast<uint64_t>(expected)) << a << " " << b;
    }
  }
}

Reference Join(Uint128 x) {
  return (static_cast<Reference>(x.high) << 64) | x.low;
}

TEST(WideIntegerTest, AddNegateAndShiftMatchTheCompiler) {
  test_support::OperandGenerator generator(3);
  for (int i = 0; i < 200000; ++i) {
    const Uint128 a = {Bits(generator), Bits(generator)};
    const Uint128 b = {Bits(generator),
                       generator.Chance(10) ? 0 : Bits(generator)};
    ASSERT_TRUE(Join(AddWide(a, b)) == Join(a) + Join(b));
    ASSERT_TRUE(Join(NegateIf(b, 0)) == Join(b));
    ASSERT_TRUE(Join(NegateIf(b, ~uint64_t{0})) == 0 - Join(b));
    ASSERT_TRUE(Join(AddOrSubtractWide(a, b, 0)) == Join(a) + Join(b));
    ASSERT_TRUE(Join(AddOrSubtractWide(a, b, ~uint64_t{0})) ==
                Join(a) - Join(b));
    const int count = static_cast<int>(generator.Below(64));
    ASSERT_TRUE(Join(ShiftLeftWide(a, count)) == Join(a) << count) << count;
  }
}

TEST(WideIntegerTest, DivideMatchesTheCompiler) {
  test_support::OperandGenerator generator(2);
  for (int i = 0; i < 200000; ++i) {
    const uint64_t divisor = Bits(generator) | (uint64_t{1} << 63);
    uint64_t high = Bits(generator);
    if (high >= divisor) high = divisor - 1 - (high & 0xFF) % divisor;
    const uint64_t low = Bits(generator);
    const Reference dividend = (static_cast<Reference>(high) << 64) | low;
    const uint64_t quotient = static_cast<uint64_t>(dividend / divisor);
    const uint64_t remainder = static_cast<uint64_t>(dividend % divisor);
    uint64_t r1, r2;
    ASSERT_EQ(DivideWidePortable(high, low, divisor, &r1), quotient);
    ASSERT_EQ(r1, remainder);
    ASSERT_EQ(DivideWide(high, low, divisor, &r2), quotient);
    ASSERT_EQ(r2, remainder);
  }
}
#else
TEST(WideIntegerTest, NeedsACompiler128BitInteger) {
  GTEST_SKIP() << "no 128-bit integer type to compare against";
}
#endif

}  // namespace
}  // namespace nejvetsi::textio
