// The conversions against the same steps done on the host's x87 unit
// (tests/support/long_double_reference.h), over random tokens and values of
// every kind. The two share no arithmetic, so any difference is a fault in
// one of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "runtime/fpu.h"
#include "runtime/system_exception.h"
#include "support/exact_powers_of_ten.h"
#include "support/extended_text.h"
#include "support/long_double_reference.h"
#include "textio/format_real.h"
#include "textio/powers_of_ten.h"
#include "textio/text_to_extended.h"

namespace nejvetsi::textio {
namespace {

using test_support::ExtendedText;

constexpr int kTokenCount = 150000;
constexpr int kValueCount = 100000;
constexpr int kReportedMismatches = 10;

class DifferentialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!reference::kHasLongDoubleReference) {
      GTEST_SKIP() << "the host has no x87 80-bit long double to compare with";
    }
    runtime::ResetFpu();
  }
  std::mt19937_64 random_{20261218};

  uint64_t Below(uint64_t bound) { return random_() % bound; }
  bool OneIn(uint64_t n) { return Below(n) == 0; }
};

#if NEJVETSI_HAVE_X87_LONG_DOUBLE

// A token of any shape the grammar allows, and now and then one it does not.
std::string RandomToken(std::mt19937_64& random) {
  auto below = [&](uint64_t bound) { return random() % bound; };
  auto digits = [&](size_t count) {
    std::string run;
    for (size_t i = 0; i < count; ++i) {
      run += static_cast<char>('0' + below(10));
    }
    return run;
  };
  auto digit_count = [&]() -> size_t {
    switch (below(8)) {
      case 0:
        return 0;
      case 1:
        return 20 + below(50);  // beyond 64 bits, and the 64-byte token
      case 2:
        return 1;
      default:
        return below(20);
    }
  };
  std::string token;
  switch (below(3)) {
    case 0:
      token += '-';
      break;
    case 1:
      if (below(2) == 0) token += '+';
      break;
    default:
      break;
  }
  if (below(6) == 0) token += std::string(below(30), '0');
  token += digits(digit_count());
  if (below(2) == 0) {
    token += '.';
    token += digits(digit_count());
    if (below(8) == 0) token += std::string(below(40), '0');
  }
  if (below(2) == 0) {
    token += below(2) == 0 ? 'e' : 'E';
    switch (below(3)) {
      case 0:
        token += '-';
        break;
      case 1:
        token += '+';
        break;
      default:
        break;
    }
    if (below(5) == 0) token += std::string(below(25), '0');
    switch (below(6)) {
      case 0:
        token += digits(1 + below(25));  // far beyond any scale
        break;
      case 1:
        token += std::to_string(4900 + below(260));  // around the range ends
        break;
      case 2:
        token += std::to_string(5100 + below(40));  // around 5120
        break;
      default:
        token += std::to_string(below(400));
        break;
    }
  }
  // Spoil one in eight: a byte put in, replaced or cut off anywhere.
  if (below(8) == 0) {
    const size_t at = token.empty() ? 0 : below(token.size() + 1);
    const char byte = static_cast<char>(below(256));
    switch (below(3)) {
      case 0:
        token.insert(at, 1, byte);
        break;
      case 1:
        if (at < token.size()) token[at] = byte;
        break;
      default:
        token.resize(at);
        break;
    }
  }
  return token;
}

TEST_F(DifferentialTest, TextToExtendedAgreesWithTheHostUnit) {
  int mismatches = 0;
  int valid_count = 0;
  int overflow_count = 0;
  for (int i = 0; i < kTokenCount; ++i) {
    const std::string token = RandomToken(random_);
    const auto* bytes = reinterpret_cast<const uint8_t*>(token.data());
    const reference::ParseResult expected =
        reference::TextToExtended(bytes, token.size());
    TextToExtendedResult actual;
    bool overflow = false;
    try {
      actual = TextToExtended(bytes, token.size());
    } catch (const runtime::SystemExceptionSignal& signal) {
      overflow = signal.record().code == runtime::kStatusFloatOverflow;
      runtime::ResetFpu();
    }
    valid_count += expected.valid;
    overflow_count += expected.overflow;
    const bool same = overflow == expected.overflow &&
                      (overflow || (actual.valid == expected.valid &&
                                    actual.value == expected.value));
    if (!same && ++mismatches <= kReportedMismatches) {
      ADD_FAILURE() << "token \"" << token << "\": got "
                    << (overflow ? "overflow" : ExtendedText(actual.value))
                    << (actual.valid ? "" : " invalid") << ", reference "
                    << (expected.overflow ? "overflow"
                                          : ExtendedText(expected.value))
                    << (expected.valid ? "" : " invalid");
    }
  }
  EXPECT_EQ(mismatches, 0);
  // The generator must reach every outcome, or the comparison proves little.
  EXPECT_GT(valid_count, kTokenCount / 2);
  EXPECT_GT(kTokenCount - valid_count, kTokenCount / 20);
  EXPECT_GT(overflow_count, kTokenCount / 100);
}

TEST_F(DifferentialTest, FormatRealAgreesWithTheHostUnit) {
  auto random_value = [&]() -> Extended {
    const bool negative = OneIn(2);
    switch (Below(16)) {
      case 0: {  // subnormal
        const uint64_t significand = random_() >> (1 + Below(63));
        return Extended::FromFields(negative, 0, significand);
      }
      case 1:
        return Extended::FromFields(negative, 0, 0);
      case 2:
        return Extended::FromFields(negative, Extended::kMaxExponent,
                                    Extended::kIntegerBit);
      case 3:  // NaNs, the pseudo ones with the integer bit clear included
        return Extended::FromFields(negative, Extended::kMaxExponent,
                                    random_() | 1);
      case 4:
      case 5:
      case 6: {  // the magnitudes people write: near 10^-20 .. 10^40
        const auto exponent = static_cast<uint16_t>(16383 - 70 + Below(200));
        return Extended::FromFields(negative, exponent,
                                    random_() | Extended::kIntegerBit);
      }
      case 7: {  // few significant bits: exact halves and short decimals
        const auto exponent = static_cast<uint16_t>(16383 - 20 + Below(80));
        const uint64_t significand = (random_() | Extended::kIntegerBit) &
                                     (~uint64_t{0} << (44 + Below(20)));
        return Extended::FromFields(negative, exponent, significand);
      }
      default: {  // normal, anywhere in the range
        const auto exponent = static_cast<uint16_t>(1 + Below(0x7FFE));
        return Extended::FromFields(negative, exponent,
                                    random_() | Extended::kIntegerBit);
      }
    }
  };
  auto random_width = [&]() -> int32_t {
    switch (Below(10)) {
      case 0:
        return -static_cast<int32_t>(Below(1000));
      case 1:
        return OneIn(2) ? INT32_MIN : INT32_MAX;
      case 2:
      case 3:
        return static_cast<int32_t>(8 + Below(22));  // each digit count
      default:
        return static_cast<int32_t>(Below(301));
    }
  };
  auto random_decimals = [&]() -> int32_t {
    switch (Below(8)) {
      case 0:
        return OneIn(2) ? INT32_MIN : -static_cast<int32_t>(1 + Below(100));
      case 1:
        return static_cast<int32_t>(Below(251));
      case 2:
        return INT32_MAX;
      default:
        return static_cast<int32_t>(Below(20));
    }
  };
  int mismatches = 0;
  char text[kMaxRealTextLength];
  for (int i = 0; i < kValueCount; ++i) {
    const Extended x = random_value();
    for (int32_t decimals :
         {random_decimals(), -1 - static_cast<int32_t>(Below(3))}) {
      const int32_t width = random_width();
      const std::string expected = reference::FormatReal(x, width, decimals);
      const size_t length = FormatReal(x, width, decimals, text);
      const std::string actual(text, length);
      if (actual != expected && ++mismatches <= kReportedMismatches) {
        ADD_FAILURE() << ExtendedText(x) << " w=" << width << " d=" << decimals
                      << ": got \"" << actual << "\", reference \"" << expected
                      << "\"";
      }
      EXPECT_EQ(
          runtime::CurrentFpu().status_flags &
              static_cast<uint16_t>(runtime::kInvalidOperation |
                                    runtime::kZeroDivide | runtime::kOverflow),
          0)
          << ExtendedText(x);
    }
  }
  EXPECT_EQ(mismatches, 0);
}

#else

// Says once, through the fixture, why the comparisons are not run here.
TEST_F(DifferentialTest, NeedsTheX87Unit) {}

#endif  // NEJVETSI_HAVE_X87_LONG_DOUBLE

// The reference's powers of ten are its own (exact integer arithmetic); the
// project's table must hold the same bits. 1 * 10^p reads each entry alone.
// It needs no x87 unit, so it runs on every host.
TEST(ReferencePowersOfTenTest, MatchTheProjectsTable) {
  const Extended one(0x3FFF, Extended::kIntegerBit);
  for (int i = 0; i < 56; ++i) {
    const int32_t p = test_support::PowerOfEntry(i);
    EXPECT_EQ(ScaleByPowerOfTen(one, p), test_support::ExactPowersOfTen()[i])
        << "10^" << p;
  }
}

}  // namespace
}  // namespace nejvetsi::textio
