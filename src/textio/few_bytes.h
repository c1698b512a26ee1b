// The copy of a few bytes without a call: a number's text, a line end.
#ifndef NEJVETSI_TEXTIO_FEW_BYTES_H_
#define NEJVETSI_TEXTIO_FEW_BYTES_H_

#include <cstddef>
#include <cstring>

namespace nejvetsi::textio {

// Copies count bytes from in to out (which do not overlap). Up to 16 of them
// as two copies of a fixed size, which may overlap each other; more by the
// library's copy.
inline void CopyFewBytes(void* out, const void* in, size_t count) {
  auto* const to = static_cast<unsigned char*>(out);
  const auto* const from = static_cast<const unsigned char*>(in);
  if (count >= 8 && count <= 16) {
    std::memcpy(to, from, 8);
    std::memcpy(to + count - 8, from + count - 8, 8);
  } else if (count >= 4 && count < 8) {
    std::memcpy(to, from, 4);
    std::memcpy(to + count - 4, from + count - 4, 4);
  } else if (count > 0 && count < 4) {
    to[0] = from[0];
    to[count / 2] = from[count / 2];
    to[count - 1] = from[count - 1];
  } else if (count > 16) {
    std::memcpy(to, from, count);
  }
}

}  // namespace nejvetsi::textio

#endif  // NEJVETSI_TEXTIO_FEW_BYTES_H_
