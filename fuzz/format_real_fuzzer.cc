// Ten bytes of an extended value, a width and a decimals count: never a
// crash, never more than 255 characters, and where the host has an x87 unit
// the same text as the long double reference.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "runtime/fpu.h"
#include "support/long_double_reference.h"
#include "textio/extended.h"
#include "textio/format_real.h"

using nejvetsi::textio::Extended;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 18) return 0;
  uint64_t significand;
  uint16_t sign_exponent;
  int32_t width;
  int32_t decimals;
  std::memcpy(&significand, data, 8);
  std::memcpy(&sign_exponent, data + 8, 2);
  std::memcpy(&width, data + 10, 4);
  std::memcpy(&decimals, data + 14, 4);
  // Only the encodings the unit itself produces: the integer bit set exactly
  // for the normal exponents. (Unnormals are invalid operands to the unit.)
  const uint16_t exponent = sign_exponent & 0x7FFF;
  if (exponent == 0) {
    significand &= ~Extended::kIntegerBit;
  } else if (exponent != Extended::kMaxExponent) {
    significand |= Extended::kIntegerBit;
  }
  const Extended x(sign_exponent, significand);

  nejvetsi::runtime::ResetFpu();
  char text[nejvetsi::textio::kMaxRealTextLength + 1];
  text[nejvetsi::textio::kMaxRealTextLength] = '\x7F';  // guard
  const size_t length = nejvetsi::textio::FormatReal(x, width, decimals, text);
  if (length > nejvetsi::textio::kMaxRealTextLength ||
      text[nejvetsi::textio::kMaxRealTextLength] != '\x7F') {
    __builtin_trap();
  }
#if NEJVETSI_HAVE_X87_LONG_DOUBLE
  if (nejvetsi::reference::FormatReal(x, width, decimals) !=
      std::string(text, length)) {
    __builtin_trap();
  }
#endif
  return 0;
}
