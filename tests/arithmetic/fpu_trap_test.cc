// Under the start-up control word 0x1332 exactly invalid operation, zero
// divide and overflow trap: the operation raises the system exception of the
// condition and returns nothing. Denormal operands, underflow and precision
// only leave their flags.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "runtime/fpu.h"
#include "support/extended_text.h"
#include "support/system_exception_code.h"
#include "textio/extended_arithmetic.h"

namespace nejvetsi::textio {
namespace {

using test_support::ParseExtended;

// Runs single operations on fixed operands and checks how each condition surfaces, as a system
// exception or only as a flag. One table lists operations that must raise, the other operations
// that must return, with the result and flags they leave. They all work on the state behind
// CurrentFpu(), where flags add up, so each table case starts with ResetFpu().
const Extended kOne = ParseExtended("3FFF 8000000000000000");
// The first word holds the sign and the exponent biased by 16383, the second the significand with
// its leading one stored. Here 0x4000 gives 2^1 and C000000000000000 gives 1.5, so the value is 3.
const Extended kThree = ParseExtended("4000 C000000000000000");
const Extended kZero = ParseExtended("0000 0000000000000000");
const Extended kInfinity = ParseExtended("7FFF 8000000000000000");
const Extended kLargest = ParseExtended("7FFE FFFFFFFFFFFFFFFF");
const Extended kQuietNan = ParseExtended("7FFF C000000000000001");
// Bit 62 is clear, which makes the NaN signalling; the nonzero low bit keeps it from being
// kInfinity.
const Extended kSignallingNan = ParseExtended("7FFF 8000000000000001");
// The exponent is nonzero but the leading significand bit is clear, an encoding the x87 rejects as
// an invalid operand.
const Extended kUnnormal = ParseExtended("3FFF 4000000000000000");
const Extended kSmallestDenormal = ParseExtended("0000 0000000000000001");
const Extended kHalf = ParseExtended("3FFE 8000000000000000");

class FpuTrapTest : public ::testing::Test {
 protected:
  void SetUp() override { runtime::ResetFpu(); }
  void TearDown() override { runtime::ResetFpu(); }
};

TEST_F(FpuTrapTest, StartupWordIsLoaded) {
  EXPECT_EQ(runtime::CurrentFpu().control_word, 0x1332);
  EXPECT_EQ(runtime::CurrentFpu().status_flags, 0);
}

struct TrapCase {
  const char* name;
  std::function<void()> operation;
  uint32_t code;
  uint16_t flag;
};

TEST_F(FpuTrapTest, UnmaskedConditionsRaiseTheirSystemException) {
  const TrapCase kCases[] = {
      {"largest * 2", [] { Multiply(kLargest, Add(kOne, kOne)); },
       runtime::kStatusFloatOverflow, runtime::kOverflow},
      {"largest + largest", [] { Add(kLargest, kLargest); },
       runtime::kStatusFloatOverflow, runtime::kOverflow},
      {"largest / 0.5", [] { Divide(kLargest, kHalf); },
       runtime::kStatusFloatOverflow, runtime::kOverflow},
      {"1 / 0", [] { Divide(kOne, kZero); }, runtime::kStatusFloatDivideByZero,
       runtime::kZeroDivide},
      {"-1 / 0", [] { Divide(Negate(kOne), kZero); },
       runtime::kStatusFloatDivideByZero, runtime::kZeroDivide},
      {"0 / 0", [] { Divide(kZero, kZero); },
       runtime::kStatusFloatInvalidOperation, runtime::kInvalidOperation},
      {"inf - inf", [] { Subtract(kInfinity, kInfinity); },
       runtime::kStatusFloatInvalidOperation, runtime::kInvalidOperation},
      {"0 * inf", [] { Multiply(kZero, kInfinity); },
       runtime::kStatusFloatInvalidOperation, runtime::kInvalidOperation},
      {"inf / inf", [] { Divide(kInfinity, kInfinity); },
       runtime::kStatusFloatInvalidOperation, runtime::kInvalidOperation},
      {"signalling NaN + 1", [] { Add(kSignallingNan, kOne); },
       runtime::kStatusFloatInvalidOperation, runtime::kInvalidOperation},
      {"unnormal * 1", [] { Multiply(kUnnormal, kOne); },
       runtime::kStatusFloatInvalidOperation, runtime::kInvalidOperation},
      {"compare with a quiet NaN", [] { Compare(kOne, kQuietNan); },
       runtime::kStatusFloatInvalidOperation, runtime::kInvalidOperation},
      {"round a signalling NaN", [] { RoundToInteger(kSignallingNan); },
       runtime::kStatusFloatInvalidOperation, runtime::kInvalidOperation},
      {"narrow 2^1024",
       [] { NarrowToDouble(ParseExtended("43FF 8000000000000000")); },
       runtime::kStatusFloatOverflow, runtime::kOverflow},
      {"narrow a signalling NaN", [] { NarrowToDouble(kSignallingNan); },
       runtime::kStatusFloatInvalidOperation, runtime::kInvalidOperation},
      {"widen a signalling NaN", [] { WidenDouble(0x7FF0000000000001u); },
       runtime::kStatusFloatInvalidOperation, runtime::kInvalidOperation},
  };
  for (const TrapCase& c : kCases) {
    runtime::ResetFpu();
    EXPECT_EQ(test_support::SystemExceptionCode(c.operation), c.code) << c.name;
    EXPECT_NE(runtime::CurrentFpu().status_flags & c.flag, 0) << c.name;
  }
}

struct QuietCase {
  const char* name;
  std::function<Extended()> operation;
  Extended result;
  uint16_t flags;
};

TEST_F(FpuTrapTest, MaskedConditionsOnlyLeaveTheirFlags) {
  const QuietCase kCases[] = {
      {"1 / 3", [] { return Divide(kOne, kThree); },
       ParseExtended("3FFD AAAAAAAAAAAAAAAB"), runtime::kPrecision},
      {"smallest denormal / 3",
       [] { return Divide(kSmallestDenormal, kThree); }, kZero,
       runtime::kDenormalOperand | runtime::kUnderflow | runtime::kPrecision},
      {"0001 8000000000000000 * 0.5 (exact, tiny)",
       [] { return Multiply(ParseExtended("0001 8000000000000000"), kHalf); },
       ParseExtended("0000 4000000000000000"), 0},
      {"denormal + denormal",
       [] { return Add(kSmallestDenormal, kSmallestDenormal); },
       ParseExtended("0000 0000000000000002"), runtime::kDenormalOperand},
      {"narrow 1e-400 (the double's bits carried in a significand)",
       [] {
         return Extended(
             0, NarrowToDouble(ParseExtended("3AC8 8000000000000000")));
       },
       kZero, runtime::kUnderflow | runtime::kPrecision},
      {"widen the smallest subnormal double", [] { return WidenDouble(1); },
       ParseExtended("3BCD 8000000000000000"), runtime::kDenormalOperand},
      {"round 2.5",
       [] { return RoundToInteger(ParseExtended("4000 A000000000000000")); },
       ParseExtended("4000 8000000000000000"), runtime::kPrecision},
      {"1 + 1", [] { return Add(kOne, kOne); },
       ParseExtended("4000 8000000000000000"), 0},
  };
  for (const QuietCase& c : kCases) {
    runtime::ResetFpu();
    Extended result;
    ASSERT_NO_THROW(result = c.operation()) << c.name;
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(runtime::CurrentFpu().status_flags, c.flags) << c.name;
  }
}

TEST_F(FpuTrapTest, FlagsAreSticky) {
  Divide(kOne, kThree);
  Add(kOne, kOne);
  EXPECT_EQ(runtime::CurrentFpu().status_flags, runtime::kPrecision);
  runtime::ResetFpu();
  EXPECT_EQ(runtime::CurrentFpu().status_flags, 0);
}

}  // namespace
}  // namespace nejvetsi::textio
