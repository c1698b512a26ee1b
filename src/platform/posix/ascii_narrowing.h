// The copy of plain ASCII UTF-16 text into bytes, one byte a unit, several
// units a step: the program's own texts are all of it, and in every code
// page converted here each such unit is its own byte.
#ifndef NEJVETSI_PLATFORM_POSIX_ASCII_NARROWING_H_
#define NEJVETSI_PLATFORM_POSIX_ASCII_NARROWING_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nejvetsi::platform::posix {
namespace internal {

// Four units at text, when all are ASCII, as four bytes at out; false (and
// nothing written) otherwise. The units are read as one word, whose byte
// order this takes for little-endian.
inline bool NarrowFourAscii(const char16_t* text, uint8_t* out) {
  uint64_t word;
  std::memcpy(&word, text, sizeof word);
  if ((word & 0xFF80FF80FF80FF80u) != 0) return false;
  // The units' low bytes, b0 0 b1 0 b2 0 b3 0, closed up to b0 b1 b2 b3.
  word = (word | (word >> 8)) & 0x0000FFFF0000FFFFu;
  const auto bytes = static_cast<uint32_t>(word | (word >> 16));
  std::memcpy(out, &bytes, sizeof bytes);
  return true;
}

#if defined(__SSE2__)
// NarrowFourAscii for eight units, in one vector.
inline bool NarrowEightAscii(const char16_t* text, uint8_t* out) {
  const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  const __m128i high = _mm_and_si128(units, _mm_set1_epi16(-0x80));
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) {
    return false;
  }
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                   _mm_packus_epi16(units, units));
  return true;
}
#endif

}  // namespace internal

// Copies the ASCII units at the start of text[0, limit) to out and returns
// how many there are: the first unit that is not ASCII, or limit. On a
// little-endian host blocks of units go at once while they are all ASCII;
// the last block of a text may overlap the one before it, writing some bytes
// twice, the same each time, so a text of four units or more never goes a
// unit at a time unless it has a unit that is not ASCII. Elsewhere they go
// one by one.
inline size_t NarrowAsciiStart(const char16_t* text, size_t limit,
                               uint8_t* out) {
  size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
#if defined(__SSE2__)
    constexpr size_t kWide = 8;
    if (limit >= kWide) {
      while (limit - i >= kWide &&
             internal::NarrowEightAscii(text + i, out + i)) {
        i += kWide;
      }
      if (i == limit) return i;
      if (limit - i < kWide && internal::NarrowEightAscii(
                                   text + limit - kWide, out + limit - kWide)) {
        return limit;
      }
    }
#endif
    constexpr size_t kStep = 4;
    if (limit - i >= kStep) {
      while (limit - i >= kStep &&
             internal::NarrowFourAscii(text + i, out + i)) {
        i += kStep;
      }
      if (i == limit) return i;
      if (limit - i < kStep && internal::NarrowFourAscii(text + limit - kStep,
                                                         out + limit - kStep)) {
        return limit;
      }
    }
  }
  for (; i < limit && text[i] < 0x80; ++i) {
    out[i] = static_cast<uint8_t>(text[i]);
  }
  return i;
}

}  // namespace nejvetsi::platform::posix

#endif  // NEJVETSI_PLATFORM_POSIX_ASCII_NARROWING_H_
