/*
 * Compares whole report lines: Report's filled buffer against fixed words plus an address that
 * Padded brings to full width.
 */
#include "runtime/run_error_report.h"

#include <gtest/gtest.h>

#include <string>

namespace nejvetsi::runtime {
namespace {

std::string Report(int32_t code, uintptr_t address) {
  char line[kRunErrorReportLength];
  FormatRunErrorReport(code, address, line);
  return std::string(line, sizeof line);
}

std::string Padded(const std::string& digits) {
  // An empty string, used for address 0, becomes all zeros; more than kRunErrorAddressDigits
  // digits would wrap the unsigned subtraction.
  return std::string(kRunErrorAddressDigits - digits.size(), '0') + digits;
}

TEST(RunErrorReportTest, FillsTheTemplateInPlace) {
  struct Case {
    int32_t code;
    uintptr_t address;
    std::string words;
    std::string address_digits;
  };
  const Case cases[] = {
      {216, 0xABCDE0, "Runtime error 216 at ", "ABCDE0"},
      {2, 0x1000, "Runtime error   2 at ", "1000"},
      {0, 0, "Runtime error   0 at ", ""},
      {17, 0xF, "Runtime error  17 at ", "F"},
      {255, 0x12345678, "Runtime error 255 at ", "12345678"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Report(c.code, c.address), c.words + Padded(c.address_digits))
        << c.code;
  }
}

TEST(RunErrorReportTest, WordsAreNeverOverwritten) {
  // The code has six digits but only columns 14 to 16 to go in; what lands there is left
  // unchecked, just the text around it.
  const std::string line = Report(123456, ~uintptr_t{0});
  EXPECT_EQ(line.substr(0, 14), "Runtime error ");
  EXPECT_EQ(line.substr(17, 4), " at ");
  EXPECT_EQ(line.substr(21), std::string(kRunErrorAddressDigits, 'F'));
}

}  // namespace
}  // namespace nejvetsi::runtime
