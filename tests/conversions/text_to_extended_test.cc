#include "textio/text_to_extended.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/fpu.h"
#include "support/extended_text.h"
#include "support/system_exception_code.h"

namespace nejvetsi::textio {
namespace {

using test_support::ExtendedText;

// The length is passed along with the bytes, so a token may hold a zero byte or bytes above 0x7F.
TextToExtendedResult Convert(const std::string& token) {
  return TextToExtended(reinterpret_cast<const uint8_t*>(token.data()),
                        token.size());
}

class TextToExtendedTest : public ::testing::Test {
 protected:
  void SetUp() override { runtime::ResetFpu(); }
};

struct TokenCase {
  std::string token;
  const char* bits;
};

// The digits accumulate to 10^30, which needs 70 significant bits and so is rounded to 64 before
// it is scaled back down. The result is one unit in the last place below 1, and the table expects
// that rather than an exact 1.
const std::string kOnePointThirtyZeros = "1." + std::string(30, '0');

// Digits may be missing altogether, so a lone point or e5 is a valid zero. From 5120 up the
// exponent gives infinity without a trap, even for zero digits as in 0e5120. 18446744073709551617
// is 2^64 + 1, halfway between 2^64 and 2^64 + 2, and goes to the even 2^64.
TEST_F(TextToExtendedTest, ValidTokensGiveTheirValues) {
  const TokenCase cases[] = {
      {"0.1", "3FFB CCCCCCCCCCCCCCCD"},
      {"0.3", "3FFD 999999999999999A"},
      {"2.0005", "4000 80083126E978D4FE"},
      {"1e-5", "3FEE A7C5AC471B478423"},
      {"1.5E+03", "4009 BB80000000000000"},
      {"123.456", "4005 F6E978D4FDF3B646"},
      {"123456789012345678901234", "404B D124D8F8850364B5"},
      {"18446744073709551617", "403F 8000000000000000"},  // tie to even
      {"3.14159265358979323846", "4000 C90FDAA22168C234"},
      {kOnePointThirtyZeros, "3FFE FFFFFFFFFFFFFFFF"},
      {"1e4000", "73E6 D1BA8323FE558C62"},
      {"1e4932", "7FFE D72CB2A95C7EF6CD"},
      {"1e-4932", "0000 261247C8F29357F0"},
      {"1e-5000", "0000 0000000000000000"},
      {"1e5120", "7FFF 8000000000000000"},
      {"0e5120", "7FFF 8000000000000000"},
      {"-1e6000", "FFFF 8000000000000000"},
      {"-0", "8000 0000000000000000"},
      {"-.", "8000 0000000000000000"},
      {"-e5", "8000 0000000000000000"},
      {".", "0000 0000000000000000"},
      {"+.", "0000 0000000000000000"},
      {"e5", "0000 0000000000000000"},
      {".e5", "0000 0000000000000000"},
      {"5.", "4001 A000000000000000"},
      {".5", "3FFE 8000000000000000"},
      // Exponents beyond any machine integer still saturate the right way,
      // also when digits after the point pull the other way.
      {"1e99999999999999999999999999", "7FFF 8000000000000000"},
      {"-1e-99999999999999999999999999", "8000 0000000000000000"},
      {"0.00000e99999999999999999999", "7FFF 8000000000000000"},
      {"1e-5119", "0000 0000000000000000"},
      {"1e+0000000000000000000000000001", "4002 A000000000000000"},
  };
  for (const TokenCase& c : cases) {
    const TextToExtendedResult result = Convert(c.token);
    EXPECT_TRUE(result.valid) << c.token;
    EXPECT_EQ(ExtendedText(result.value), c.bits) << c.token;
  }
}

// A rejected token gives the digits gathered so far as a plain integer: neither the sign, the
// point nor the exponent is applied. So 12.5x gives 125, -5x gives 5 and 1e5.5 gives 1. An
// exponent mark needs at least one digit after it, unlike the number before it.
TEST_F(TextToExtendedTest, InvalidTokensGiveTheUnsignedPartialValue) {
  const TokenCase cases[] = {
      {"", "0000 0000000000000000"},
      {"+", "0000 0000000000000000"},
      {"-", "0000 0000000000000000"},
      {"1e", "3FFF 8000000000000000"},
      {"1e+", "3FFF 8000000000000000"},
      {"e", "0000 0000000000000000"},
      {"1,5", "3FFF 8000000000000000"},
      {"1.2.3", "4002 C000000000000000"},  // 12
      {"1d5", "3FFF 8000000000000000"},
      {"1e5.5", "3FFF 8000000000000000"},
      {"+-5", "0000 0000000000000000"},
      {"$10", "0000 0000000000000000"},
      {"0x10", "0000 0000000000000000"},
      {"INF", "0000 0000000000000000"},
      {"NAN", "0000 0000000000000000"},
      {"12.5x", "4005 FA00000000000000"},  // 125
      {"-5x", "4001 A000000000000000"},    // 5, no sign
      {"-12 ", "4002 C000000000000000"},
      {"7\x80", "4001 E000000000000000"},
      {"\xB1", "0000 0000000000000000"},  // a digit one in some code page
      {std::string("3\0", 2), "4000 C000000000000000"},
  };
  for (const TokenCase& c : cases) {
    const TextToExtendedResult result = Convert(c.token);
    EXPECT_FALSE(result.valid) << c.token;
    EXPECT_EQ(ExtendedText(result.value), c.bits) << c.token;
  }
}

TEST_F(TextToExtendedTest, ScalingOverflowRaisesTheOverflowTrap) {
  for (const char* token : {"1e5000", "1e5119", "1.2e4932", "-1e5000"}) {
    EXPECT_EQ(test_support::SystemExceptionCode([&] { Convert(token); }),
              runtime::kStatusFloatOverflow)
        << token;
  }
}

// Every digit after the point counts towards the scale, however many there
// are: 5000 of them against an exponent of 5000 leave 10^9 unscaled.
TEST_F(TextToExtendedTest, LongDigitRunsAllCount) {
  // 4990 zeros, the one and nine more zeros make 5000 places, and the digits accumulate to 10^9.
  // The scale is 5000 - 5000 = 0. A count that stopped early would leave the result too large by a
  // power of ten.
  const std::string token =
      "0." + std::string(4990, '0') + "1" + std::string(9, '0') + "e5000";
  const TextToExtendedResult result = Convert(token);
  EXPECT_TRUE(result.valid);
  EXPECT_EQ(ExtendedText(result.value), "401C EE6B280000000000");
}

}  // namespace
}  // namespace nejvetsi::textio
