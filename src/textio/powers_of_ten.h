// The powers of ten that reading and writing reals scale by, and the scaling
// itself.
//
// PowersOfTen holds 56 extended constants, each the exact power of ten
// rounded to nearest (made by tools/make_powers_of_ten.py, in
// powers_of_ten_table.inc), in three groups that together reach every
// exponent below 5120 in at most three products:
//   fine    10^i        for i = 0 .. 31, at index kFineIndex + i
//   middle  10^(32 j)   for j = 1 .. 15, at index kMiddleIndex + j - 1
//   coarse  10^(512 k)  for k = 1 .. 9,  at index kCoarseIndex + k - 1
#ifndef NEJVETSI_TEXTIO_POWERS_OF_TEN_H_
#define NEJVETSI_TEXTIO_POWERS_OF_TEN_H_

#include <cstdint>

#include "textio/extended.h"

namespace nejvetsi::textio {

inline constexpr int kFineIndex = 0;
inline constexpr int kMiddleIndex = 32;
inline constexpr int kCoarseIndex = 47;
inline constexpr int kPowersOfTenCount = 56;

extern const Extended PowersOfTen[kPowersOfTenCount];

// |n| at or beyond this gives +infinity (n > 0) or +0 (n < 0) at once.
inline constexpr int32_t kScaleLimit = 5120;

// x times 10^n in extended arithmetic, for n = 0 x itself. For 0 < |n| < 5120
// x is multiplied (n > 0) or divided (n < 0) by fine[|n| mod 32], then by
// middle[(|n| div 32) mod 16] when that index is not 0, then by
// coarse[|n| div 512] when that is not 0, each step rounded by itself. An
// overflow in a step raises the floating-point trap through the arithmetic.
// For n >= 5120 the result is +infinity and for n <= -5120 it is +0, whatever
// x is, without any signal.
Extended ScaleByPowerOfTen(Extended x, int32_t n);

}  // namespace nejvetsi::textio

#endif  // NEJVETSI_TEXTIO_POWERS_OF_TEN_H_
