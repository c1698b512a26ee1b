// ReadReal and WriteReal on the console streams, over the fake console.
#include "textio/real_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "runtime/fpu.h"
#include "runtime/io_status.h"
#include "support/extended_text.h"
#include "support/fake_console_fixture.h"
#include "support/system_exception_code.h"
#include "textio/extended_arithmetic.h"
#include "textio/text_input.h"
#include "textio/text_output.h"
#include "textio/text_stream.h"
#include "textio/text_to_extended.h"

namespace nejvetsi::textio {
namespace {

using runtime::IoStatus;

class ReadRealTest : public test_support::FakeConsoleTest {
 protected:
  void SetUp() override { runtime::ResetFpu(); }

  // What the stream still holds, up to the end of input.
  static std::string Rest() {
    // Reading drains the stream up to its end, so a test calls this last, after its final
    // ReadReal.
    std::string rest;
    for (NextByteResult next = NextByte(ConsoleIn); !next.end_of_input;
         next = NextByte(ConsoleIn)) {
      rest += static_cast<char>(next.byte);
    }
    return rest;
  }
};

Extended Integer(int64_t value) { return FromInteger(value); }

TEST_F(ReadRealTest, BlanksAndEmptyLinesAreSkippedAndTheLineEndStays) {
  console_.QueueInput("  \r\n");
  console_.QueueInput("\r\n");
  console_.QueueInput(" 7\r\n");
  EXPECT_EQ(ReadReal(ConsoleIn), Integer(7));
  EXPECT_EQ(IoStatus, 0);
  EXPECT_EQ(Rest(), "\r\n");
}

// Digits 61 to 64 are the 1234 of the seventh group, so the second read starts at its 5 and gives
// 567890. The split is no error, and IoStatus stays 0.
TEST_F(ReadRealTest, ARunOfSeventyDigitsIsSplitAfterSixtyFour) {
  std::string digits;
  for (int i = 0; i < 7; ++i) digits += "1234567890";
  console_.QueueInput(digits + "\r\n");
  const Extended first = ReadReal(ConsoleIn);
  const Extended second = ReadReal(ConsoleIn);
  const TextToExtendedResult first_64 =
      TextToExtended(reinterpret_cast<const uint8_t*>(digits.data()), 64);
  EXPECT_EQ(first, first_64.value);
  // 2^209 is about 8.2e62 and 2^210 about 1.6e63, so a 64-digit number starting with 1.23 has the
  // exponent 209.
  EXPECT_EQ(first.biased_exponent(), 0x3FFF + 209);  // about 1.2e63
  EXPECT_EQ(second, Integer(567890));
  EXPECT_EQ(IoStatus, 0);
  EXPECT_EQ(Rest(), "\r\n");
}

// The token 1x yields the digits before the bad byte, and the whole token is consumed, so the next
// read finds 2.
TEST_F(ReadRealTest, AMalformedTokenSetsTheCodeAndTheNextReadGoesOn) {
  console_.QueueInput("1x 2\r\n");
  EXPECT_EQ(ReadReal(ConsoleIn), Integer(1));
  EXPECT_EQ(IoStatus, runtime::kIoInvalidNumericInput);
  EXPECT_EQ(ReadReal(ConsoleIn), Integer(2));
  // A good read does not clear the code. A caller that wants to know about one read has to reset
  // IoStatus itself beforehand.
  EXPECT_EQ(IoStatus, runtime::kIoInvalidNumericInput);
  EXPECT_EQ(Rest(), "\r\n");
}

TEST_F(ReadRealTest, APendingCodeStaysUnlessTheTokenIsMalformed) {
  console_.QueueInput("3 - 4\r\n");
  // Any nonzero code other than kIoInvalidNumericInput would do. It shows that a good token leaves
  // the code alone, while a malformed one replaces it.
  IoStatus = 5;
  EXPECT_EQ(ReadReal(ConsoleIn), Integer(3));
  EXPECT_EQ(IoStatus, 5);
  EXPECT_EQ(ReadReal(ConsoleIn), Extended());  // "-" alone: +0, malformed
  EXPECT_EQ(IoStatus, runtime::kIoInvalidNumericInput);
  EXPECT_EQ(ReadReal(ConsoleIn), Integer(4));
}

TEST_F(ReadRealTest, EndOfInputGivesPlusZeroAndNoCode) {
  console_.QueueInput(" \r\n\t");
  console_.QueueEnd();
  EXPECT_EQ(ReadReal(ConsoleIn), Extended());
  EXPECT_EQ(IoStatus, 0);
  // A second read past the end behaves like the first, so a caller can't tell the end of input
  // from a typed zero by value or code.
  EXPECT_EQ(ReadReal(ConsoleIn), Extended());
  EXPECT_EQ(IoStatus, 0);
}

TEST_F(ReadRealTest, ATokenMayEndWithTheInput) {
  console_.QueueInput("12");
  console_.QueueEnd();
  EXPECT_EQ(ReadReal(ConsoleIn), Integer(12));
  EXPECT_EQ(IoStatus, 0);
}

TEST_F(ReadRealTest, OverflowLeavesTheTokenConsumed) {
  console_.QueueInput("-1e5000 8\r\n");
  EXPECT_EQ(test_support::SystemExceptionCode([] { ReadReal(ConsoleIn); }),
            runtime::kStatusFloatOverflow);
  runtime::ResetFpu();
  EXPECT_EQ(ReadReal(ConsoleIn), Integer(8));
}

class WriteRealTest : public test_support::FakeConsoleTest {};

// spaces blanks, then text: made in one piece, since GCC 12 warns falsely
// (-Warray-bounds) on `std::string(n, ' ') + "text"` from -O2 on.
std::string Padded(size_t spaces, std::string_view text) {
  std::string padded(spaces + text.size(), ' ');
  std::copy(text.begin(), text.end(), padded.begin() + spaces);
  return padded;
}

TEST_F(WriteRealTest, PadsToTheWidthWithSpacesBeyond255Too) {
  const Extended one = Integer(1);
  struct Case {
    int32_t width;
    int32_t decimals;
    std::string text;
  } const cases[] = {
      {1, 3, "1.000"},
      {-7, 3, "1.000"},
      // The exact fit, and one space: an off-by-one in the padding shows.
      {5, 3, "1.000"},
      {6, 3, " 1.000"},
      {8, 3, "   1.000"},
      {40, -1, Padded(14, " 1.00000000000000000E+0000")},
      {255, 3, Padded(250, "1.000")},
      {256, 3, Padded(251, "1.000")},
      {1000, 0, Padded(999, "1")},
  };
  for (const Case& c : cases) {
    console_.ClearCalls();
    TextStream& returned = WriteReal(ConsoleOut, one, c.width, c.decimals);
    EXPECT_EQ(&returned, &ConsoleOut);
    ForceFlush(ConsoleOut);
    EXPECT_EQ(console_.Output(), c.text) << "width " << c.width;
  }
  EXPECT_EQ(IoStatus, 0);
}

// The longest fixed text with the widest buffer padding: 255 characters
// go out whole, nothing cut.
TEST_F(WriteRealTest, TheLongestTextIsWrittenWhole) {
  const Extended just_below_2_120(0xC076, 0xFFFFFFFFFFFFFFFF);
  WriteReal(ConsoleOut, just_below_2_120, 300, 216);
  ForceFlush(ConsoleOut);
  const std::string written = console_.Output();
  ASSERT_EQ(written.size(), 300u);
  EXPECT_EQ(written.substr(0, 46), Padded(45, "-"));
}

}  // namespace
}  // namespace nejvetsi::textio
