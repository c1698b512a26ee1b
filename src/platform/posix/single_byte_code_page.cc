#include "platform/posix/single_byte_code_page.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

#include "platform/code_page.h"
#include "platform/posix/code_page_tables.h"

namespace nejvetsi::platform::posix {

// The reverse of one table, made from it when the program is compiled: the
// units of its upper half in ascending order, each with its byte.
struct SingleByteEncoder {
  uint32_t code_page;
  size_t count;  // of the bytes that stand for a character
  char16_t units[128];
  uint8_t bytes[128];
};

namespace {

constexpr uint8_t kSubstitute = '?';

constexpr SingleByteEncoder EncoderOf(const SingleByteCodePage& page) {
  SingleByteEncoder encoder{page.code_page, 0, {}, {}};
  for (size_t i = 0; i < std::size(page.upper_half); ++i) {
    const char16_t unit = page.upper_half[i];
    if (unit == kNone) continue;
    size_t k = encoder.count++;
    for (; k > 0 && encoder.units[k - 1] > unit; --k) {
      encoder.units[k] = encoder.units[k - 1];
      encoder.bytes[k] = encoder.bytes[k - 1];
    }
    encoder.units[k] = unit;
    encoder.bytes[k] = static_cast<uint8_t>(0x80 + i);
  }
  return encoder;
}

// One constant a table, so that no compiler's limit on the work of a single
// constant expression is reached.
template <size_t kIndex>
constexpr SingleByteEncoder kEncoderOf = EncoderOf(kSingleByteCodePages[kIndex]);

template <size_t... kIndex>
constexpr std::array<SingleByteEncoder, sizeof...(kIndex)> EncodersOf(
    std::index_sequence<kIndex...>) {
  return {kEncoderOf<kIndex>...};
}

constexpr auto kEncoders = EncodersOf(
    std::make_index_sequence<std::size(kSingleByteCodePages)>());

uint8_t ByteOf(const SingleByteEncoder* encoder, char16_t unit) {
  if (unit < 0x80) return static_cast<uint8_t>(unit);
  if (encoder == nullptr) return kSubstitute;
  const char16_t* const end = encoder->units + encoder->count;
  const char16_t* const found = std::lower_bound(encoder->units, end, unit);
  if (found == end || *found != unit) return kSubstitute;
  return encoder->bytes[found - encoder->units];
}

}  // namespace

const SingleByteEncoder* SingleByteEncoderOf(uint32_t code_page) {
  for (const SingleByteEncoder& encoder : kEncoders) {
    if (encoder.code_page == code_page) return &encoder;
  }
  return nullptr;
}

size_t ToSingleByte(const SingleByteEncoder* encoder, const char16_t* text,
                    size_t length, uint8_t* out, size_t capacity) {
  size_t written = 0;
  size_t i = 0;
  // A surrogate is in no table: a pair's first unit, or a lone one, gives
  // "?", and a pair counts as one character.
  while (i < length && written < capacity) {
    out[written++] = ByteOf(encoder, text[i]);
    i += CharacterUnitsAt(text, i, length);
  }
  return written;
}

}  // namespace nejvetsi::platform::posix
