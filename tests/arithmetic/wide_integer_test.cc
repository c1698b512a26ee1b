// The portable 128-bit steps (four 32x32 products, long division by 32-bit
// digits) and the selected ones against the compiler's own 128-bit integers.
#include "textio/wide_integer.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "support/operand_generator.h"

namespace nejvetsi::textio {
namespace {

#ifdef __SIZEOF_INT128__
// Compares each 128-bit routine with the same computation on the compiler's integer type. Bits()
// supplies the random operands, from fixed seeds so that a failure repeats, and Join() turns a
// Uint128 into a Reference. The division tests keep to divisors with the top bit set and dividends
// whose high half is below the divisor.
__extension__ typedef unsigned __int128 Reference;

uint64_t Bits(test_support::OperandGenerator& generator) {
  // Values with long runs of ones or zeros are where carries go wrong.
  uint64_t r = generator.Next();
  // The shift counts stay below 64, where the shift is defined. A count of 60 gives 0xF in the
  // first case and at least the top four bits set in the second.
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
  // The cast comes before the shift: shifting the 64-bit half itself by 64 would be undefined.
  return (static_cast<Reference>(x.high) << 64) | x.low;
}

TEST(WideIntegerTest, AddNegateAndShiftMatchTheCompiler) {
  test_support::OperandGenerator generator(3);
  for (int i = 0; i < 200000; ++i) {
    const Uint128 a = {Bits(generator), Bits(generator)};
    // A low half of 0 makes the negation carry into the high half: ~0 + 1 wraps to 0 and leaves a
    // one to add.
    const Uint128 b = {Bits(generator),
                       generator.Chance(10) ? 0 : Bits(generator)};
    ASSERT_TRUE(Join(AddWide(a, b)) == Join(a) + Join(b));
    // The last argument is a mask: 0 keeps the value or adds, all ones negates or subtracts. Both
    // sides wrap modulo 2^128.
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
    // The quotient fits 64 bits only if high < divisor. A larger high is moved just below the
    // divisor, for example to divisor - 6 when its low byte is 5, which gives quotients near the
    // top of the range.
    if (high >= divisor) high = divisor - 1 - (high & 0xFF) % divisor;
    const uint64_t low = Bits(generator);
    const Reference dividend = (static_cast<Reference>(high) << 64) | low;
    const uint64_t quotient = static_cast<uint64_t>(dividend / divisor);
    const uint64_t remainder = static_cast<uint64_t>(dividend % divisor);
    uint64_t r1, r2, r3;
    ASSERT_EQ(DivideWidePortable(high, low, divisor, &r1), quotient);
    ASSERT_EQ(r1, remainder);
    ASSERT_EQ(DivideWide(high, low, divisor, &r2), quotient);
    ASSERT_EQ(r2, remainder);
    const uint64_t reciprocal = ReciprocalOf(divisor);
    // The reciprocal is floor((2^128 - 1) / divisor) - 2^64, and the cast drops the 2^64. For the
    // divisor 2^63 that is 2^64 - 1, for 2^64 - 1 it is 1.
    ASSERT_EQ(reciprocal,
              static_cast<uint64_t>(~Reference{0} / divisor));  // less 2^64
    ASSERT_EQ(DivideWideByReciprocal(high, low, divisor, reciprocal, &r3),
              quotient);
    ASSERT_EQ(r3, remainder);
  }
}

// The divisions by a reciprocal at the ends: the smallest and largest
// divisors, and the dividends just below divisor * 2^64 and at multiples of
// the divisor, where the estimate needs each of its corrections.
TEST(WideIntegerTest, DivideByReciprocalAtTheEnds) {
  const uint64_t kDivisors[] = {uint64_t{1} << 63,   (uint64_t{1} << 63) + 1,
                                ~uint64_t{0},        ~uint64_t{0} - 1,
                                0xA000000000000000u, 0xDE0B6B3A76400000u};
  for (const uint64_t divisor : kDivisors) {
    const uint64_t reciprocal = ReciprocalOf(divisor);
    for (const uint64_t quotient :
         {uint64_t{0}, uint64_t{1}, uint64_t{1} << 63, ~uint64_t{0}}) {
      for (const uint64_t remainder :
           {uint64_t{0}, uint64_t{1}, divisor / 2, divisor - 1}) {
        // The dividend is built from the answer. With remainder < divisor it is at most divisor *
        // 2^64 - 1, so it fits 128 bits and its high half stays below the divisor.
        const Reference dividend =
            static_cast<Reference>(quotient) * divisor + remainder;
        uint64_t r;
        ASSERT_EQ(DivideWideByReciprocal(static_cast<uint64_t>(dividend >> 64),
                                         static_cast<uint64_t>(dividend),
                                         divisor, reciprocal, &r),
                  quotient)
            << std::hex << divisor << " " << quotient << " " << remainder;
        ASSERT_EQ(r, remainder);
      }
    }
  }
}
#else
TEST(WideIntegerTest, NeedsACompiler128BitInteger) {
  GTEST_SKIP() << "no 128-bit integer type to compare against";
}
#endif

}  // namespace
}  // namespace nejvetsi::textio
