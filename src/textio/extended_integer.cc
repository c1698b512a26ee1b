#include "textio/extended_arithmetic.h"

namespace nejvetsi::textio {

Extended FromInteger(int64_t value) {
  // The magnitude taken unsigned, so that INT64_MIN has one too: 2^63.
  const bool negative = value < 0;
  const Extended magnitude =
      FromUnsigned(negative ? 0 - static_cast<uint64_t>(value)
                            : static_cast<uint64_t>(value));
  return negative ? Negate(magnitude) : magnitude;
}

}  // namespace nejvetsi::textio
