// The software arithmetic against the host's x87 unit, bit for bit: every
// operation on a million operand pairs (fixed seed), comparing all 80 result
// bits and the six condition flags, with every condition masked on both sides.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/fpu.h"
#include "support/extended_text.h"
#include "support/operand_generator.h"
#include "support/x87_oracle.h"
#include "textio/extended_arithmetic.h"

namespace nejvetsi::textio {
namespace {

using test_support::ExtendedText;
using test_support::OperandGenerator;

constexpr int kPairs = 1'000'000;
constexpr uint64_t kSeed = 0x6E656A7665747369u;

#if NEJVETSI_HAVE_X87_LONG_DOUBLE
using test_support::X87Result;

// Runs ours with every condition masked and the flags cleared, returning the
// flags it raised.
template <typename T, typename F>
X87Result<T> Ours(F operation) {
  runtime::FpuState& fpu = runtime::CurrentFpu();
  fpu.control_word = 0x137F;
  fpu.status_flags = 0;
  const T value = operation();
  return {value, fpu.status_flags};
}

std::string Text(Extended x) { return ExtendedText(x); }
std::string Text(uint64_t bits) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%016llx",
                static_cast<unsigned long long>(bits));
  return buffer;
}
std::string Text(test_support::X87Ordering ordering) {
  static const char* const kNames[] = {"less", "equal", "greater", "unordered"};
  return kNames[static_cast<int>(ordering)];
}

// Collects mismatches and reports the first few of them.
class Mismatches {
 public:
  // describe() names the operands; it runs only for a mismatch.
  template <typename T, typename Describe>
  void Check(Describe describe, const X87Result<T>& expected,
             const X87Result<T>& actual) {
    if (expected.value == actual.value && expected.flags == actual.flags) {
      return;
    }
    if (++count_ <= 12) {
      char flags[64];
      std::snprintf(flags, sizeof flags, " flags x87 %02x ours %02x",
                    expected.flags, actual.flags);
      report_ += describe() + ": x87 " + Text(expected.value) + " ours " +
                 Text(actual.value) + flags + "\n";
    }
  }
  int count() const { return count_; }
  const std::string& report() const { return report_; }

 private:
  int count_ = 0;
  std::string report_;
};

#define EXPECT_NO_MISMATCHES(m) EXPECT_EQ((m).count(), 0) << (m).report()

class ExtendedDifferentialTest : public ::testing::Test {
 protected:
  void TearDown() override { runtime::ResetFpu(); }
  test_support::X87Session session_;
};

struct BinaryCase {
  const char* name;
  OperandGenerator::Relation relation;
  X87Result<Extended> (*oracle)(Extended, Extended);
  Extended (*ours)(Extended, Extended);
};

void PrintTo(const BinaryCase& c, std::ostream* os) { *os << c.name; }

const BinaryCase kBinaryCases[] = {
    {"add", OperandGenerator::Relation::kAdd, test_support::X87Add, Add},
    {"subtract", OperandGenerator::Relation::kAdd, test_support::X87Subtract,
     Subtract},
    {"multiply", OperandGenerator::Relation::kMultiply,
     test_support::X87Multiply, Multiply},
    {"divide", OperandGenerator::Relation::kDivide, test_support::X87Divide,
     Divide},
};

class BinaryDifferentialTest
    : public ExtendedDifferentialTest,
      public ::testing::WithParamInterface<BinaryCase> {};

TEST_P(BinaryDifferentialTest, MatchesTheUnit) {
  const BinaryCase& c = GetParam();
  {
    OperandGenerator generator(kSeed);
    Mismatches mismatches;
    for (int i = 0; i < kPairs; ++i) {
      // Plain variables, not a structured binding: lambdas capture them.
      Extended a, b;
      std::tie(a, b) = generator.Pair(c.relation);
      if (generator.Chance(50)) std::swap(a, b);
      mismatches.Check([&] { return Text(a) + " " + c.name + " " + Text(b); },
                       c.oracle(a, b),
                       Ours<Extended>([&] { return c.ours(a, b); }));
    }
    EXPECT_NO_MISMATCHES(mismatches) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Operations, BinaryDifferentialTest,
                         ::testing::ValuesIn(kBinaryCases),
                         [](const ::testing::TestParamInfo<BinaryCase>& param) {
                           return std::string(param.param.name);
                         });

// Sums and differences at every alignment distance, of significands at the
// edges of rounding (powers of two, all ones, ties below the last place),
// both signs, at exponents inside the range and next to its ends: the
// alignment keeps the smaller operand exactly only up to some distance and
// must round as if it had kept it beyond.
TEST_F(ExtendedDifferentialTest, SumsAtEveryDistanceMatchTheUnit) {
  static constexpr uint64_t kSignificands[] = {
      0x8000000000000000u, 0x8000000000000001u, 0x8000000000000003u,
      0xC000000000000000u, 0xBFFFFFFFFFFFFFFFu, 0xFFFFFFFFFFFFFFFEu,
      0xFFFFFFFFFFFFFFFFu, 0x8000000100000000u, 0x9234567890ABCDEFu};
  static constexpr int32_t kExponents[] = {2,      3,      100,   16383,
                                           0x7FFB, 0x7FFC, 0x7FFD};
  Mismatches mismatches;
  for (const int32_t exponent : kExponents) {
    for (const uint64_t sa : kSignificands) {
      for (const uint64_t sb : kSignificands) {
        for (int32_t distance = -135; distance <= 135; ++distance) {
          const int32_t eb = exponent - distance;
          if (eb < 1 || eb > 0x7FFE) continue;
          for (int signs = 0; signs < 4; ++signs) {
            const Extended a = Extended::FromFields(
                (signs & 1) != 0, static_cast<uint16_t>(exponent), sa);
            const Extended b = Extended::FromFields(
                (signs & 2) != 0, static_cast<uint16_t>(eb), sb);
            for (const BinaryCase& c : {kBinaryCases[0], kBinaryCases[1]}) {
              mismatches.Check(
                  [&] { return Text(a) + " " + c.name + " " + Text(b); },
                  c.oracle(a, b), Ours<Extended>([&] { return c.ours(a, b); }));
            }
          }
        }
      }
    }
  }
  EXPECT_NO_MISMATCHES(mismatches);
}

TEST_F(ExtendedDifferentialTest, CompareMatchesTheUnit) {
  OperandGenerator generator(kSeed + 1);
  Mismatches mismatches;
  for (int i = 0; i < kPairs; ++i) {
    Extended a, b;
    std::tie(a, b) = generator.Pair(OperandGenerator::Relation::kAdd);
    if (generator.Chance(10)) b = a;
    if (generator.Chance(5)) b = Negate(a);
    mismatches.Check(
        [&] { return Text(a) + " compare " + Text(b); },
        test_support::X87Compare(a, b), Ours<test_support::X87Ordering>([&] {
          return static_cast<test_support::X87Ordering>(Compare(a, b));
        }));
  }
  EXPECT_NO_MISMATCHES(mismatches);
}

TEST_F(ExtendedDifferentialTest, RoundToIntegerMatchesTheUnit) {
  OperandGenerator generator(kSeed + 2);
  Mismatches mismatches;
  for (int i = 0; i < kPairs; ++i) {
    Extended a = generator.Any();
    // Most of the interest is where the fraction meets the integer part.
    if (generator.Chance(60)) {
      a = Extended(static_cast<uint16_t>((a.sign_exponent() & 0x8000) |
                                         (16383 - 2 + generator.Below(68))),
                   a.significand());
    }
    mismatches.Check([&] { return Text(a) + " round"; },
                     test_support::X87RoundToInteger(a),
                     Ours<Extended>([&] { return RoundToInteger(a); }));
  }
  EXPECT_NO_MISMATCHES(mismatches);
}

TEST_F(ExtendedDifferentialTest, NarrowToDoubleMatchesTheUnit) {
  OperandGenerator generator(kSeed + 3);
  Mismatches mismatches;
  for (int i = 0; i < kPairs; ++i) {
    Extended a = generator.Any();
    if (generator.Chance(60)) {
      // The double's exponent range, its subnormals and a little beyond.
      a = Extended(
          static_cast<uint16_t>((a.sign_exponent() & 0x8000) |
                                (16383 - 1140 + generator.Below(2240))),
          a.significand());
    }
    if (generator.Chance(20)) {
      // The bits below the double's last place: ties, and just either side.
      const uint64_t low =
          generator.Chance(50) ? 0x400 : 0x400 + generator.Below(5) - 2;
      a = Extended(a.sign_exponent(),
                   (a.significand() & ~uint64_t{0x7FF}) | low);
    }
    mismatches.Check([&] { return Text(a) + " narrow"; },
                     test_support::X87NarrowToDouble(a),
                     Ours<uint64_t>([&] { return NarrowToDouble(a); }));
  }
  EXPECT_NO_MISMATCHES(mismatches);
}

TEST_F(ExtendedDifferentialTest, WidenDoubleMatchesTheUnit) {
  OperandGenerator generator(kSeed + 4);
  Mismatches mismatches;
  for (int i = 0; i < kPairs; ++i) {
    uint64_t bits = generator.Next();
    switch (generator.Below(4)) {
      case 0:  // subnormal or zero
        bits &= 0x800FFFFFFFFFFFFFu >> generator.Below(53);
        break;
      case 1:  // infinities and NaNs
        bits |= 0x7FF0000000000000u;
        if (generator.Chance(30)) bits &= 0xFFF0000000000000u;
        break;
      default:
        break;
    }
    mismatches.Check([&] { return Text(bits) + " widen"; },
                     test_support::X87WidenDouble(bits),
                     Ours<Extended>([&] { return WidenDouble(bits); }));
  }
  EXPECT_NO_MISMATCHES(mismatches);
}

TEST_F(ExtendedDifferentialTest, FromIntegerMatchesTheUnit) {
  OperandGenerator generator(kSeed + 5);
  Mismatches mismatches;
  for (int i = 0; i < kPairs / 10; ++i) {
    int64_t value =
        static_cast<int64_t>(generator.Next() >> generator.Below(64));
    if (generator.Chance(50)) value = -value;
    if (i == 0) value = INT64_MIN;
    if (i == 1) value = 0;
    mismatches.Check([&] { return std::to_string(value) + " from integer"; },
                     test_support::X87FromInteger(value),
                     Ours<Extended>([&] { return FromInteger(value); }));
  }
  EXPECT_NO_MISMATCHES(mismatches);
}

#else

TEST(ExtendedDifferentialTest, NeedsTheX87Unit) {
  GTEST_SKIP() << "the host has no x87 unit with an 80-bit long double to "
                  "compare against";
}

#endif  // NEJVETSI_HAVE_X87_LONG_DOUBLE

}  // namespace
}  // namespace nejvetsi::textio
