// The text form of an extended value used throughout the tests: its 16-bit
// sign-and-exponent word and its 64-bit significand in upper-case hex,
// separated by one space, e.g. "3FFF 8000000000000000" for 1.0.
//
//   ExtendedText(x)            "3FFF 8000000000000000"
//   ParseExtended("7FFF 8000000000000000")   +infinity
//
// ParseExtended accepts exactly 4 hex digits, one space and 16 hex digits
// (either case) and throws std::invalid_argument on anything else. It is
// constexpr, so constant tables of cases can be written in this form.
//
// Including this header also teaches GoogleTest to print an Extended in this
// form in its failure messages.
#ifndef NEJVETSI_TESTS_SUPPORT_EXTENDED_TEXT_H_
#define NEJVETSI_TESTS_SUPPORT_EXTENDED_TEXT_H_

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "textio/extended.h"

namespace nejvetsi::test_support {

inline std::string ExtendedText(textio::Extended x) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(21, ' ');
  for (int i = 0; i < 4; ++i) {
    text[3 - i] = kDigits[(x.sign_exponent() >> (4 * i)) & 0xF];
  }
  for (int i = 0; i < 16; ++i) {
    text[20 - i] = kDigits[(x.significand() >> (4 * i)) & 0xF];
  }
  return text;
}

namespace extended_text_internal {
constexpr uint64_t HexDigits(std::string_view digits) {
  uint64_t value = 0;
  for (char c : digits) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit < 0) throw std::invalid_argument("not a hex digit");
    value = (value << 4) | static_cast<uint64_t>(digit);
  }
  return value;
}
}  // namespace extended_text_internal

constexpr textio::Extended ParseExtended(std::string_view text) {
  if (text.size() != 21 || text[4] != ' ') {
    throw std::invalid_argument("expected \"XXXX XXXXXXXXXXXXXXXX\"");
  }
  return textio::Extended(
      static_cast<uint16_t>(
          extended_text_internal::HexDigits(text.substr(0, 4))),
      extended_text_internal::HexDigits(text.substr(5)));
}

}  // namespace nejvetsi::test_support

namespace nejvetsi::textio {
// Found by GoogleTest through argument-dependent lookup.
inline void PrintTo(Extended x, std::ostream* os) {
  *os << test_support::ExtendedText(x);
}
}  // namespace nejvetsi::textio

#endif  // NEJVETSI_TESTS_SUPPORT_EXTENDED_TEXT_H_
