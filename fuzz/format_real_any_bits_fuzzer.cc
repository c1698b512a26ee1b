// FormatReal on any 80-bit pattern (unnormals, pseudo-denormals,
// pseudo-NaNs and pseudo-infinities, NaNs with any payload), any width and
// decimals count, under any control word: either the trap of an unmasked
// condition, or a text of the right shape within the 255 characters, the
// same on a second call, and where the operand is one the unit takes and the
// host has an x87 unit, the long double reference's text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "runtime/fpu.h"
#include "runtime/system_exception.h"
#include "support/long_double_reference.h"
#include "textio/extended.h"
#include "textio/format_real.h"

namespace {

using nejvetsi::textio::Extended;
using nejvetsi::textio::kMaxRealTextLength;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "-"? digits ("." digits)? with exactly decimals digits after the point
// (216 at most), or none when decimals is 0.
bool IsFixedForm(const std::string& text, int32_t decimals) {
  size_t i = text[0] == '-' ? 1 : 0;
  const size_t first = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  if (i == first || i - first > 37) return false;
  const size_t wanted = decimals > 216 ? 216 : static_cast<size_t>(decimals);
  if (wanted == 0) return i == text.size();
  if (i == text.size() || text[i] != '.') return false;
  ++i;
  const size_t fraction = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i == text.size() && i - fraction == wanted;
}

// " " or "-", a digit, ".", n - 1 digits, "E", a sign, four digits.
bool IsExponentForm(const std::string& text, int32_t width) {
  const int32_t n = width < 10 ? 2 : width > 26 ? 18 : width - 8;
  const size_t length = static_cast<size_t>(n) + 8;
  if (text.size() != length) return false;
  if ((text[0] != ' ' && text[0] != '-') || !IsDigit(text[1]) ||
      text[2] != '.') {
    return false;
  }
  for (size_t i = 3; i < 3 + static_cast<size_t>(n - 1); ++i) {
    if (!IsDigit(text[i])) return false;
  }
  const size_t e = 2 + static_cast<size_t>(n);
  if (text[e] != 'E' || (text[e + 1] != '+' && text[e + 1] != '-')) {
    return false;
  }
  for (size_t i = e + 2; i < length; ++i) {
    if (!IsDigit(text[i])) return false;
  }
  return true;
}

// The text, or an empty string when an unmasked condition trapped.
std::string Format(Extended x, int32_t width, int32_t decimals,
                   uint16_t control_word) {
  nejvetsi::runtime::FpuState& fpu = nejvetsi::runtime::CurrentFpu();
  fpu.control_word = control_word;
  fpu.status_flags = 0;
  // Guards on both sides of the buffer, which FormatReal must leave alone.
  char buffer[kMaxRealTextLength + 2];
  std::memset(buffer, 0x7F, sizeof buffer);
  size_t length = 0;
  try {
    length = nejvetsi::textio::FormatReal(x, width, decimals, buffer + 1);
  } catch (const nejvetsi::runtime::SystemExceptionSignal&) {
    length = 0;
  }
  if (length > kMaxRealTextLength || buffer[0] != 0x7F ||
      buffer[kMaxRealTextLength + 1] != 0x7F) {
    __builtin_trap();
  }
  return std::string(buffer + 1, length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 20) return 0;
  uint64_t significand;
  uint16_t sign_exponent;
  int32_t width;
  int32_t decimals;
  uint16_t control_word;
  std::memcpy(&significand, data, 8);
  std::memcpy(&sign_exponent, data + 8, 2);
  std::memcpy(&width, data + 10, 4);
  std::memcpy(&decimals, data + 14, 4);
  std::memcpy(&control_word, data + 18, 2);
  const Extended x(sign_exponent, significand);

  const std::string text = Format(x, width, decimals, control_word);
  if (text != Format(x, width, decimals, control_word)) __builtin_trap();
  if (text.empty()) {
    // Only an unmasked condition may stop it, and its trap is the only way
    // out: nothing at all is never a text.
    if ((control_word & nejvetsi::runtime::kAllConditions) ==
        nejvetsi::runtime::kAllConditions) {
      __builtin_trap();
    }
    return 0;
  }
  const uint16_t exponent = x.biased_exponent();
  const bool unnormal = exponent != 0 && exponent != Extended::kMaxExponent &&
                        (significand >> 63) == 0;
  if (exponent == Extended::kMaxExponent || unnormal) {
    if (text != (x.IsInfinity() ? (x.negative() ? "-Inf" : "+Inf") : "Nan")) {
      __builtin_trap();
    }
    return 0;
  }
  const bool fixed = decimals >= 0 && IsFixedForm(text, decimals);
  if (!fixed && !IsExponentForm(text, width)) {
    __builtin_trap();
  }
#if NEJVETSI_HAVE_X87_LONG_DOUBLE
  // Masks change only whether a condition traps: a text that came out is the
  // one every condition masked gives, which the host unit computes.
  if (nejvetsi::reference::FormatReal(x, width, decimals) != text) {
    __builtin_trap();
  }
#endif
  return 0;
}
