// The digit accumulator's own steps against the general operations they stand
// for, acc = Add(Multiply(acc, 10), digit), bit for bit and condition for
// condition, under each mask of the conditions it can meet.
#include "textio/decimal_accumulator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "runtime/fpu.h"
#include "support/extended_text.h"
#include "support/operand_generator.h"
#include "support/system_exception_code.h"
#include "textio/extended_arithmetic.h"

namespace nejvetsi::textio {
namespace {

using internal::DecimalAccumulator;
using test_support::ExtendedText;
using test_support::SystemExceptionCode;

struct Outcome {
  Extended value;
  uint16_t flags = 0;
  uint32_t trap = 0;
};

// The unit's state set and read out of line: inlined into the loop below,
// g++ 12's null check of the thread-local state under the undefined
// behaviour sanitizer tests flags that no instruction set, and fails.
[[gnu::noinline]] void StartFpu(uint16_t control_word) {
  runtime::CurrentFpu().control_word = control_word;
  runtime::CurrentFpu().status_flags = 0;
}
[[gnu::noinline]] uint16_t StatusFlags() {
  return runtime::CurrentFpu().status_flags;
}

// The digits taken in two runs, split at split, as the integer and the
// fraction part of a token are.
Outcome Accumulated(const std::string& digits, size_t split,
                    uint16_t control_word) {
  StartFpu(control_word);
  Outcome outcome;
  outcome.trap = SystemExceptionCode([&] {
    const auto* text = reinterpret_cast<const uint8_t*>(digits.data());
    DecimalAccumulator acc;
    const uint8_t* p = acc.AddDigits(text, text + split);
    EXPECT_EQ(p, text + split);
    p = acc.AddDigits(p, text + digits.size());
    EXPECT_EQ(p, text + digits.size());
    outcome.value = acc.Value();
  });
  outcome.flags = StatusFlags();
  return outcome;
}

Outcome Stepwise(const std::string& digits, uint16_t control_word) {
  StartFpu(control_word);
  Outcome outcome;
  outcome.trap = SystemExceptionCode([&] {
    Extended acc;
    for (const char c : digits) {
      acc = Add(Multiply(acc, FromUnsigned(10)),
                FromUnsigned(static_cast<uint64_t>(c - '0')));
    }
    outcome.value = acc;
  });
  outcome.flags = StatusFlags();
  return outcome;
}

class DecimalAccumulatorTest : public ::testing::Test {
 protected:
  void TearDown() override { runtime::ResetFpu(); }
};

TEST_F(DecimalAccumulatorTest, EveryStepRoundsAsMultiplyAndAdd) {
  // All masked; precision unmasked (a trap at the first inexact step); the
  // start-up word (overflow traps, after some 4930 digits).
  const uint16_t kControlWords[] = {0x137F, 0x135F,
                                    runtime::kStartupControlWord};
  test_support::OperandGenerator random(2024);
  int mismatches = 0;
  for (int i = 0; i < 6000; ++i) {
    // Mostly 18 to 70 digits, where the rounding starts and the last place
    // of acc passes 1 to 16; some beyond the range's end; some digit runs
    // that hit ties (nines, then zeros or fives).
    size_t length = 18 + random.Below(53);
    if (i % 500 == 0) length = 4900 + random.Below(100);
    std::string digits;
    const uint32_t style = random.Below(4);
    for (size_t k = 0; k < length; ++k) {
      char digit = static_cast<char>('0' + random.Below(10));
      if (style == 1) digit = k < 20 ? '9' : random.Chance(80) ? '0' : '5';
      if (style == 2 && k > 0 && random.Chance(70)) digit = '0';
      digits += digit;
    }
    const size_t split = random.Below(static_cast<uint32_t>(length) + 1);
    for (const uint16_t control_word : kControlWords) {
      const Outcome expected = Stepwise(digits, control_word);
      const Outcome actual = Accumulated(digits, split, control_word);
      const bool same = actual.trap == expected.trap &&
                        actual.flags == expected.flags &&
                        (expected.trap != 0 || actual.value == expected.value);
      if (!same && ++mismatches <= 5) {
        ADD_FAILURE() << digits.substr(0, 80) << " (" << length
                      << " digits) control word " << std::hex << control_word
                      << ": expected " << ExtendedText(expected.value)
                      << " flags " << expected.flags << " trap "
                      << expected.trap << ", got " << ExtendedText(actual.value)
                      << " flags " << actual.flags << " trap " << actual.trap;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(DecimalAccumulatorTest, StopsAtTheFirstByteThatIsNoDigit) {
  const std::string text = "12345678901234567890123x5";
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  DecimalAccumulator acc;
  EXPECT_EQ(acc.AddDigits(bytes, bytes + text.size()), bytes + 23);
  runtime::ResetFpu();
  EXPECT_EQ(ExtendedText(acc.Value()),
            ExtendedText(Stepwise(text.substr(0, 23), 0x137F).value));
}

}  // namespace
}  // namespace nejvetsi::textio
