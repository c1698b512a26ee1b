// The table of powers of ten, recomputed here from exact integers, and the
// scaling that uses it, against the same steps on the host's x87 unit.
#include "textio/powers_of_ten.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/fpu.h"
#include "support/exact_powers_of_ten.h"
#include "support/extended_text.h"
#include "support/operand_generator.h"
#include "support/system_exception_code.h"
#include "support/x87_oracle.h"
#include "textio/extended_arithmetic.h"
#include "textio/wide_integer.h"

namespace nejvetsi::textio {
namespace {

using test_support::ParseExtended;

// Checks the table entries first and then the arithmetic built on them. The entries are compared
// with recomputed powers and with fixed bit patterns, and division by an entry's reciprocal with
// Divide. ScaleByPowerOfTen is then tried at its limits and, where the host has the unit, at each
// exponent between them. The tests that compute share the state behind CurrentFpu() and return it
// to its start-up values with ResetFpu().
TEST(PowersOfTenTest, EveryEntryIsTheExactPowerRoundedToNearest) {
  ASSERT_EQ(test_support::kExactPowerCount, kPowersOfTenCount);
  for (int index = 0; index < kPowersOfTenCount; ++index) {
    EXPECT_EQ(PowersOfTen[index], test_support::ExactPowersOfTen()[index])
        << "10^" << test_support::PowerOfEntry(index);
  }
}

TEST(PowersOfTenTest, TellingRows) {
  struct Row {
    int index;
    Extended value;
  };
  // The table has three runs, counted from i = 0: fine entries 10^i, middle entries 10^(32(i + 1))
  // and coarse entries 10^(512(i + 1)). These rows are therefore 10^28, 10^32, 10^480, 10^512 and
  // 10^4608. 10^28 is the first power that does not fit a 64-bit significand exactly.
  const Row kRows[] = {
      {kFineIndex + 28, ParseExtended("405C 813F3978F8940984")},
      {kMiddleIndex + 0, ParseExtended("4069 9DC5ADA82B70B59E")},
      {kMiddleIndex + 14, ParseExtended("4639 B83ED8DC0795A262")},
      {kCoarseIndex + 0, ParseExtended("46A3 E319A0AEA60E91C7")},
      {kCoarseIndex + 8, ParseExtended("7BCA AE3511626ED559F0")},
  };
  for (const Row& row : kRows) {
    EXPECT_EQ(PowersOfTen[row.index], row.value) << "index " << row.index;
  }
}

// The scaling divides by the table's entries through their reciprocals; that
// must give what Divide gives, for every kind of dividend.
TEST(PowersOfTenTest, DivisionByAReciprocalIsDivide) {
  test_support::OperandGenerator random(77);
  runtime::FpuState& fpu = runtime::CurrentFpu();
  for (int i = 0; i < 20000; ++i) {
    const Extended x = random.Any();
    const int index = static_cast<int>(random.Below(kPowersOfTenCount));
    const Extended p = PowersOfTen[index];
    fpu.control_word = 0x137F;
    fpu.status_flags = 0;
    const Extended expected = Divide(x, p);
    const uint16_t expected_flags = fpu.status_flags;
    fpu.status_flags = 0;
    ASSERT_EQ(DivideByInvariant(x, p, ReciprocalOf(p.significand())), expected)
        << test_support::ExtendedText(x) << " / 10^"
        << test_support::PowerOfEntry(index);
    ASSERT_EQ(fpu.status_flags, expected_flags);
  }
  runtime::ResetFpu();
}

class ScaleByPowerOfTenTest : public ::testing::Test {
 protected:
  void TearDown() override { runtime::ResetFpu(); }
};

TEST_F(ScaleByPowerOfTenTest, BeyondTheBoundsGivesInfinityOrZeroSilently) {
  runtime::ResetFpu();  // overflow unmasked: a step taken would trap
  const Extended kValues[] = {
      ParseExtended("3FFF 8000000000000000"),
      ParseExtended("BFFF 8000000000000000"),
      ParseExtended("0000 0000000000000000"),
      ParseExtended("8000 0000000000000000"),
      ParseExtended("7FFF C000000000000000"),
  };
  for (const Extended x : kValues) {
    for (const int32_t n : {5120, 5121, 100000, INT32_MAX}) {
      EXPECT_EQ(ScaleByPowerOfTen(x, n), ParseExtended("7FFF 8000000000000000"))
          << n;
    }
    for (const int32_t n : {-5120, -5121, -100000, INT32_MIN}) {
      EXPECT_EQ(ScaleByPowerOfTen(x, n), Extended()) << n;
    }
    EXPECT_EQ(ScaleByPowerOfTen(x, 0), x);
  }
  EXPECT_EQ(runtime::CurrentFpu().status_flags, 0);
}

TEST_F(ScaleByPowerOfTenTest, OverflowTrapsAndUnderflowDoesNot) {
  runtime::ResetFpu();
  const Extended one = ParseExtended("3FFF 8000000000000000");
  for (const int32_t n : {5000, 5119, 4933}) {
    EXPECT_EQ(
        test_support::SystemExceptionCode([&] { ScaleByPowerOfTen(one, n); }),
        runtime::kStatusFloatOverflow)
        << "10^" << n;
  }
  EXPECT_EQ(ScaleByPowerOfTen(one, 4932),
            ParseExtended("7FFE D72CB2A95C7EF6CD"));
  EXPECT_EQ(ScaleByPowerOfTen(one, -4932),
            ParseExtended("0000 261247C8F29357F0"));
  EXPECT_EQ(ScaleByPowerOfTen(one, -5000), Extended());
}

#if NEJVETSI_HAVE_X87_LONG_DOUBLE

// The same three steps on the host's unit, from the same table bits.
test_support::X87Result<Extended> HostScale(Extended x, int32_t n) {
  using test_support::X87Divide;
  using test_support::X87Multiply;
  // Negating after the cast is defined for every n, INT32_MIN included.
  const uint32_t m =
      n > 0 ? static_cast<uint32_t>(n) : -static_cast<uint32_t>(n);
  auto step = n > 0 ? X87Multiply : X87Divide;
  uint16_t flags = 0;
  // Each call starts from the rounded value of the one before, so the order of the steps affects
  // the result. The flags come back for one operation at a time and are combined here, as sticky
  // flags would be.
  auto apply = [&](int index) {
    const test_support::X87Result<Extended> r = step(x, PowersOfTen[index]);
    x = r.value;
    flags |= r.flags;
  };
  // For n = 1000 the steps are 10^8, 10^480 and 10^512, from 1000 % 32 = 8, (1000 / 32) % 16 = 15
  // and 1000 / 512 = 1. The fine step is taken even for a remainder of 0, as 10^0; the other runs
  // have no such entry, hence their test for 0 and the - 1.
  apply(kFineIndex + static_cast<int>(m % 32));
  if ((m / 32) % 16 != 0) {
    apply(kMiddleIndex + static_cast<int>((m / 32) % 16) - 1);
  }
  if (m / 512 != 0) apply(kCoarseIndex + static_cast<int>(m / 512) - 1);
  return {x, flags};
}

TEST_F(ScaleByPowerOfTenTest, EveryExponentMatchesTheStepsOnTheUnit) {
  test_support::X87Session session;
  const Extended kValues[] = {
      ParseExtended("3FFF 8000000000000000"),  // 1
      ParseExtended("3FFB CCCCCCCCCCCCCCCD"),  // 0.1
      ParseExtended("C03F FFFFFFFFFFFFFFFF"),  // -(2^64 - 1)
      ParseExtended("4000 C90FDAA22168C234"),  // pi
      ParseExtended("7FFE FFFFFFFFFFFFFFFF"),  // the largest finite value
      ParseExtended("0001 8000000000000000"),  // the smallest normal value
      ParseExtended("0000 0000000000000001"),  // the smallest denormal
      ParseExtended("8000 0000000000000000"),  // -0
  };
  int mismatches = 0;
  for (const Extended x : kValues) {
    for (int32_t n = -5200; n <= 5200; ++n) {
      if (n == 0 || n >= kScaleLimit || n <= -kScaleLimit) continue;
      const test_support::X87Result<Extended> expected = HostScale(x, n);
      runtime::FpuState& fpu = runtime::CurrentFpu();
      fpu.control_word = 0x137F;
      fpu.status_flags = 0;
      const Extended actual = ScaleByPowerOfTen(x, n);
      if (actual != expected.value || fpu.status_flags != expected.flags) {
        if (++mismatches <= 10) {
          ADD_FAILURE() << test_support::ExtendedText(x) << " scaled by 10^"
                        << n << ": x87 "
                        << test_support::ExtendedText(expected.value)
                        << " flags " << expected.flags << ", ours "
                        << test_support::ExtendedText(actual) << " flags "
                        << fpu.status_flags;
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

#else

TEST_F(ScaleByPowerOfTenTest, NeedsTheX87Unit) {
  GTEST_SKIP() << "the host has no x87 unit with an 80-bit long double to "
                  "compare against";
}

#endif  // NEJVETSI_HAVE_X87_LONG_DOUBLE

}  // namespace
}  // namespace nejvetsi::textio
