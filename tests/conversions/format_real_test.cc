#include "textio/format_real.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/fpu.h"
#include "support/exact_powers_of_ten.h"
#include "support/extended_text.h"
#include "support/system_exception_code.h"
#include "textio/extended_arithmetic.h"

namespace nejvetsi::textio {
namespace {

using test_support::ExtendedText;
using test_support::ParseExtended;

class FormatRealTest : public ::testing::Test {
 protected:
  void SetUp() override { runtime::ResetFpu(); }
};

std::string Format(Extended x, int32_t width, int32_t decimals) {
  char text[kMaxRealTextLength];
  const size_t length = FormatReal(x, width, decimals, text);
  EXPECT_LE(length, kMaxRealTextLength);
  return std::string(text, length);
}

// Values named by the double they are, widened as the dialogue widens them.
struct DoubleCase {
  const char* what;
  uint64_t double_bits;
  const char* text;
};

TEST_F(FormatRealTest, DialogueWidthOneThreeDecimals) {
  const DoubleCase cases[] = {
      {"2.0005", 0x4000010624DD2F1B, "2.001"},
      {"1.0005", 0x3FF0020C49BA5E35, "1.000"},
      {"0.0005", 0x3F40624DD2F1A9FC, "0.001"},
      {"0.00025", 0x3F30624DD2F1A9FC, "0.000"},
      {"0.0045", 0x3F726E978D4FDF3B, "0.005"},
      {"0.0625", 0x3FB0000000000000, "0.063"},
      {"1.0625", 0x3FF1000000000000, "1.063"},
      {"0.3125", 0x3FD4000000000000, "0.313"},
      {"-0.0625", 0xBFB0000000000000, "-0.063"},
      {"0.5", 0x3FE0000000000000, "0.500"},
      {"123.4565", 0x405EDD374BC6A7F0, "123.457"},
      {"0.9995", 0x3FEFFBE76C8B4396, "1.000"},
      {"9.9995", 0x4023FFBE76C8B439, "9.999"},
      {"9.9996", 0x4023FFCB923A29C7, "10.000"},
      {"-9.9996", 0xC023FFCB923A29C7, "-10.000"},
      {"99999.9995", 0x40F869FFFDF3B646, "100000.000"},
      {"0", 0x0000000000000000, "0.000"},
      {"-0", 0x8000000000000000, "-0.000"},
      {"-0.0004", 0xBF3A36E2EB1C432D, "-0.000"},
      {"1e15", 0x430C6BF526340000, "1000000000000000.000"},
      {"146069364729991.0625", 0x42E09B2D931D10E2, "146069364729991.062"},
      {"1e17", 0x4376345785D8A000, "100000000000000000.000"},
      {"1e18", 0x43ABC16D674EC800, "1000000000000000000.000"},
      {"1e19", 0x43E158E460913D00, "10000000000000000000.000"},
      {"1e20", 0x4415AF1D78B58C40, "100000000000000000000.000"},
      {"12345678901234567890", 0x43E56A95319D63E1, "12345678901234567170.000"},
      {"1e36", 0x476812F9CF7920E3, "1000000000000000042000000000000000000.000"},
      {"largest below 2^120", 0x476FFFFFFFFFFFFF,
       "1329227995784915725000000000000000000.000"},
      {"2^120", 0x4770000000000000, " 1.3E+0036"},
      {"1e100", 0x54B249AD2594C37D, " 1.0E+0100"},
      {"-1e300", 0xFE37E43C8800759C, "-1.0E+0300"},
      {"largest double", 0x7FEFFFFFFFFFFFFF, " 1.8E+0308"},
      {"smallest normal double", 0x0010000000000000, "0.000"},
      {"smallest double", 0x0000000000000001, "0.000"},
      {"+infinity", 0x7FF0000000000000, "+Inf"},
      {"-infinity", 0xFFF0000000000000, "-Inf"},
      {"quiet NaN", 0x7FF8000000000000, "Nan"},
      {"negative NaN", 0xFFF8000000000001, "Nan"},
      // s in [10, 16) in the exponent form: rounded, not cut.
      {"1.26e54", 0x4B2A4F5DF843273B, " 1.3E+0054"},
  };
  for (const DoubleCase& c : cases) {
    EXPECT_EQ(Format(WidenDouble(c.double_bits), 1, 3), c.text) << c.what;
  }
}

struct WidthCase {
  const char* what;
  uint64_t double_bits;
  int32_t width;
  int32_t decimals;
  const char* text;  // without the leading spaces up to the width
};

TEST_F(FormatRealTest, OtherWidthsAndDecimals) {
  const WidthCase cases[] = {
      {"123.456", 0x405EDD2F1A9FBE77, 10, 2, "123.46"},
      {"-123.456", 0xC05EDD2F1A9FBE77, 10, 2, "-123.46"},
      {"123.456", 0x405EDD2F1A9FBE77, 2, 1, "123.5"},
      {"1.0", 0x3FF0000000000000, 8, 3, "1.000"},
      {"2.5", 0x4004000000000000, 1, 0, "3"},
      {"-2.5", 0xC004000000000000, 1, 0, "-3"},
      {"0.4", 0x3FD999999999999A, 1, 0, "0"},
      {"1e20", 0x4415AF1D78B58C40, 30, 0, "100000000000000000000"},
      {"1/3", 0x3FD5555555555555, 1, 20, "0.33333333333333331000"},
      {"123.456", 0x405EDD2F1A9FBE77, 0, -1, " 1.2E+0002"},
      {"123.456", 0x405EDD2F1A9FBE77, 15, -1, " 1.234560E+0002"},
      {"123.456", 0x405EDD2F1A9FBE77, 26, -1, " 1.23456000000000003E+0002"},
      {"123.456", 0x405EDD2F1A9FBE77, 40, -1, " 1.23456000000000003E+0002"},
      {"0.0005", 0x3F40624DD2F1A9FC, 12, -1, " 5.000E-0004"},
      {"-2.5e-10", 0xBDF12E0BE826D695, 16, -1, "-2.5000000E-0010"},
      {"-1e-300", 0x81A56E1FC2F8F359, 1, -1, "-1.0E-0300"},
      {"0", 0x0000000000000000, 1, -1, " 0.0E+0000"},
      {"-0", 0x8000000000000000, 1, -1, "-0.0E+0000"},
      {"4.9e-324", 0x0000000000000001, 26, -1, " 4.94065645841246544E-0324"},
      {"+infinity", 0x7FF0000000000000, 6, 2, "+Inf"},
      {"+infinity", 0x7FF0000000000000, 6, -7, "+Inf"},
      // Any negative decimals select the exponent form; widths past 26 add
      // no digits.
      {"1.0", 0x3FF0000000000000, 1000, INT32_MIN,
       " 1.00000000000000000E+0000"},
      {"1.0", 0x3FF0000000000000, INT32_MIN, -1, " 1.0E+0000"},
      // s in [10, 16): 12.5 rounds to two digits as 1.3.
      {"12.5", 0x4029000000000000, 10, -1, " 1.3E+0001"},
  };
  for (const WidthCase& c : cases) {
    EXPECT_EQ(Format(WidenDouble(c.double_bits), c.width, c.decimals), c.text)
        << c.what << " w=" << c.width << " d=" << c.decimals;
  }
}

// The fixed form at its widest is exactly 255 characters: a sign, 37 integer
// digits (carry digit included), the point and 216 decimals.
TEST_F(FormatRealTest, LongestFixedFormFillsTheBuffer) {
  const Extended just_below_2_120(0xC076, 0xFFFFFFFFFFFFFFFF);
  const std::string text = Format(just_below_2_120, 0, 216);
  EXPECT_EQ(text.size(), kMaxRealTextLength);
  EXPECT_EQ(text.substr(0, 40), "-1329227995784915873000000000000000000.0");
}

TEST_F(FormatRealTest, DecimalsBeyond216AreCapped) {
  const std::string expected = "-1." + std::string(216, '0');
  const Extended minus_one = WidenDouble(0xBFF0000000000000);
  EXPECT_EQ(Format(minus_one, 1, 216), expected);
  EXPECT_EQ(Format(minus_one, 1, 217), expected);
  EXPECT_EQ(Format(minus_one, 1, INT32_MAX), expected);
}

// Extended values no double reaches: the ends of the extended range.
TEST_F(FormatRealTest, ExtendedRangeEnds) {
  struct Case {
    const char* bits;
    int32_t width;
    const char* text;
  } const cases[] = {
      {"7FFE FFFFFFFFFFFFFFFF", 26, " 1.18973149535723177E+4932"},
      {"0000 0000000000000001", 26, " 3.64519953188247460E-4951"},
      {"0001 8000000000000000", 26, " 3.36210314311209351E-4932"},
      {"FFFF C000000000000000", 26, "Nan"},
      {"7FFF 0000000000000000", 26, "Nan"},  // pseudo-infinity
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Format(ParseExtended(c.bits), c.width, -1), c.text) << c.bits;
  }
}

// Encodings the unit rejects or takes only at their value: with every
// condition masked each has a text of its own shape, the same on every host;
// with invalid operation unmasked an unnormal traps, as any step on it does.
TEST_F(FormatRealTest, EveryEncodingHasATextOrTraps) {
  struct Case {
    const char* bits;
    int32_t width;
    int32_t decimals;
    const char* masked_text;
    uint32_t startup_trap;  // under the start-up control word
  } const cases[] = {
      // Unnormals, at the exponents where the scaling used to leave the
      // digit field (NaN with a decimal exponent of -17), the top and 1.
      {"3FC6 4000000000000000", 1, 3, "Nan",
       runtime::kStatusFloatInvalidOperation},
      {"BFC6 4000000000000000", 26, -1, "Nan",
       runtime::kStatusFloatInvalidOperation},
      {"7FFE 7FFFFFFFFFFFFFFF", 1, 216, "Nan",
       runtime::kStatusFloatInvalidOperation},
      {"3FFF 0000000000000000", 1, 3, "Nan",
       runtime::kStatusFloatInvalidOperation},
      {"0001 0000000000000001", 26, -1, "Nan",
       runtime::kStatusFloatInvalidOperation},
      // Pseudo-denormals are taken at their value, 2^-16382 * significand.
      {"0000 8000000000000000", 1, 3, "0.000", 0},
      {"0000 8000000000000000", 26, -1, " 3.36210314311209351E-4932", 0},
      // Pseudo-infinities, pseudo-NaNs and NaNs of any payload.
      {"FFFF 0000000000000000", 1, 3, "Nan", 0},
      {"7FFF 0000000000000001", 26, -1, "Nan", 0},
      {"7FFF 8000000000000001", 1, 3, "Nan", 0},
      {"FFFF FFFFFFFFFFFFFFFF", 26, -1, "Nan", 0},
  };
  for (const Case& c : cases) {
    const Extended x = ParseExtended(c.bits);
    runtime::CurrentFpu().control_word = 0x137F;
    EXPECT_EQ(Format(x, c.width, c.decimals), c.masked_text) << c.bits;
    runtime::ResetFpu();
    EXPECT_EQ(test_support::SystemExceptionCode(
                  [&] { Format(x, c.width, c.decimals); }),
              c.startup_trap)
        << c.bits;
    runtime::ResetFpu();
  }
}

TEST_F(FormatRealTest, DecimalScaleEndsBelowSixteen) {
  const DecimalScaled twelve_and_a_half =
      DecimalScale(WidenDouble(0x4029000000000000));
  EXPECT_EQ(ExtendedText(twelve_and_a_half.s), "4002 C800000000000000");
  EXPECT_EQ(twelve_and_a_half.exponent, 0);
  const DecimalScaled ten_to_15 = DecimalScale(WidenDouble(0x430C6BF526340000));
  EXPECT_EQ(ExtendedText(ten_to_15.s), "4002 A000000000000000");
  EXPECT_EQ(ten_to_15.exponent, 14);
  const DecimalScaled zero = DecimalScale(Extended());
  EXPECT_TRUE(zero.s.IsZero());
  EXPECT_EQ(zero.exponent, 0);
}

// The estimate against the exact floor(e * log10(2)), told by the bit lengths
// of the exact powers of ten, over the whole exponent range.
TEST(DecimalExponentEstimateTest, ExactUpTo680AndAtMostOneNearerZeroBeyond) {
  // bit_lengths[m] is the bit length of 10^m, for 10^m up to past 2^16383.
  std::vector<int> bit_lengths;
  test_support::BigInteger power(1);
  for (int m = 0; m <= 4933; ++m) {
    bit_lengths.push_back(power.BitLength());
    power.MultiplyBy(10);
  }
  // floor(n * log10(2)) for n >= 0: the number of m >= 1 with 10^m < 2^n,
  // that is with a bit length of at most n.
  auto floor_log10_of_2_times = [&](int n) {
    return static_cast<int>(
        std::upper_bound(bit_lengths.begin() + 1, bit_lengths.end(), n) -
        (bit_lengths.begin() + 1));
  };
  int nearer_zero = 0;
  for (int32_t e = -16383; e <= 16383; ++e) {
    // For e < 0, floor(e * log10(2)) = -ceil(-e * log10(2)), and -e *
    // log10(2) is no integer.
    const int exact =
        e >= 0 ? floor_log10_of_2_times(e) : -floor_log10_of_2_times(-e) - 1;
    const int32_t estimate = DecimalExponentEstimate(e);
    if (e >= -680 && e <= 680) {
      ASSERT_EQ(estimate, exact) << "2^" << e;
    } else if (estimate != exact) {
      ASSERT_EQ(estimate, e > 0 ? exact - 1 : exact + 1) << "2^" << e;
      ++nearer_zero;
    }
  }
  EXPECT_EQ(nearer_zero, 1237);
  EXPECT_EQ(DecimalExponentEstimate(681), 204);    // 2^681 is 1.003e205
  EXPECT_EQ(DecimalExponentEstimate(-681), -205);  // 2^-681 is 9.97e-206
}

TEST_F(FormatRealTest, DigitFieldCarriesIntoTheCarryDigit) {
  // 9.99999999999999999 rounds half up at one digit all the way into the
  // carry digit; with 18 digits nothing is rounded.
  const Extended nines = FromInteger(999999999999999999);
  const Extended s = Divide(nines, FromInteger(100000000000000000));
  const DigitFieldResult one = DigitField(s, 1);
  EXPECT_TRUE(one.carry);
  EXPECT_EQ(std::string(one.field, 1), "0");
  const DigitFieldResult all = DigitField(s, 18);
  EXPECT_FALSE(all.carry);
  EXPECT_EQ(std::string(all.field, 18), "999999999999999999");
}

}  // namespace
}  // namespace nejvetsi::textio
