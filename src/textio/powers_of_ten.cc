#include "textio/powers_of_ten.h"

#include "textio/extended_arithmetic.h"
#include "textio/wide_integer.h"

namespace nejvetsi::textio {

// Made by tools/make_powers_of_ten.py from exact integers.
constexpr Extended PowersOfTen[kPowersOfTenCount] = {
#include "textio/powers_of_ten_table.inc"
};
// A shorter table would leave zeros at its end.
static_assert(PowersOfTen[kPowersOfTenCount - 1].significand() != 0);

namespace {

// The reciprocals of the entries' significands, for the divisions of the
// scaling towards zero: computed from the table while compiling, so that they
// are no second table to keep.
struct Reciprocals {
  uint64_t of[kPowersOfTenCount];
};
constexpr Reciprocals kReciprocals = [] {
  Reciprocals r{};
  for (int i = 0; i < kPowersOfTenCount; ++i) {
    r.of[i] = ReciprocalOf(PowersOfTen[i].significand());
  }
  return r;
}();

// x times or divided by the entry at index.
inline Extended Step(bool up, Extended x, int index) {
  return up ? Multiply(x, PowersOfTen[index])
            : DivideByInvariant(x, PowersOfTen[index], kReciprocals.of[index]);
}

}  // namespace

Extended ScaleByPowerOfTen(Extended x, int32_t n) {
  if (n == 0) return x;
  // Beyond these bounds the sign and value of x do not matter, and nothing is
  // signalled.
  if (n >= kScaleLimit) {
    return Extended(Extended::kMaxExponent, Extended::kIntegerBit);
  }
  if (n <= -kScaleLimit) return Extended();
  const uint32_t m =
      n > 0 ? static_cast<uint32_t>(n) : 0u - static_cast<uint32_t>(n);
  const bool up = n > 0;
  // Fine, middle, coarse, each step rounded by itself; the fine one is made
  // even by 10^0.
  x = Step(up, x, kFineIndex + static_cast<int>(m % 32));
  if ((m / 32) % 16 != 0) {
    x = Step(up, x, kMiddleIndex + static_cast<int>((m / 32) % 16) - 1);
  }
  if (m / 512 != 0)
    x = Step(up, x, kCoarseIndex + static_cast<int>(m / 512) - 1);
  return x;
}

}  // namespace nejvetsi::textio
