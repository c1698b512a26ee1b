// Arbitrary bytes as a number token: never a crash, and where the host has an
// x87 unit the same value, validity and overflow as the long double
// reference.
#include <cstddef>
#include <cstdint>

#include "runtime/fpu.h"
#include "runtime/system_exception.h"
#include "support/long_double_reference.h"
#include "textio/text_to_extended.h"

using nejvetsi::textio::TextToExtended;
using nejvetsi::textio::TextToExtendedResult;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nejvetsi::runtime::ResetFpu();
  TextToExtendedResult actual;
  bool overflow = false;
  try {
    actual = TextToExtended(data, size);
  } catch (const nejvetsi::runtime::SystemExceptionSignal& signal) {
    // Overflow is the one trap a conversion may raise.
    if (signal.record().code != nejvetsi::platform::kStatusFloatOverflow) {
      __builtin_trap();
    }
    overflow = true;
  }
#if NEJVETSI_HAVE_X87_LONG_DOUBLE
  const nejvetsi::reference::ParseResult expected =
      nejvetsi::reference::TextToExtended(data, size);
  if (overflow != expected.overflow) __builtin_trap();
  if (!overflow &&
      (actual.valid != expected.valid || !(actual.value == expected.value))) {
    __builtin_trap();
  }
#else
  (void)overflow;
#endif
  return 0;
}
