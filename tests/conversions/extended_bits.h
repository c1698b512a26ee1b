// Extended values written as in the tables: the sign-and-exponent word and
// the significand in hexadecimal, "3FFF 8000000000000000".
#ifndef NEJVETSI_TESTS_CONVERSIONS_EXTENDED_BITS_H_
#define NEJVETSI_TESTS_CONVERSIONS_EXTENDED_BITS_H_

#include <cinttypes>
#include <cstdio>
#include <ostream>
#include <string>

#include "textio/extended.h"

namespace nejvetsi::textio {

inline Extended ParseBits(const char* text) {
  unsigned sign_exponent = 0;
  uint64_t significand = 0;
  if (std::sscanf(text, "%x %" SCNx64, &sign_exponent, &significand) != 2) {
    return Extended(0xDEAD, 0);  // shows up in the failure message
  }
  return Extended(static_cast<uint16_t>(sign_exponent), significand);
}

inline std::string ShowBits(Extended x) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X %016" PRIX64, x.sign_exponent(),
                x.significand());
  return text;
}

// gtest prints values through this.
inline void PrintTo(Extended x, std::ostream* out) { *out << ShowBits(x); }

}  // namespace nejvetsi::textio

#endif  // NEJVETSI_TESTS_CONVERSIONS_EXTENDED_BITS_H_
