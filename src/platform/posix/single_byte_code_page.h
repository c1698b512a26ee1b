// Conversion of UTF-16 text into the single-byte code pages of
// code_page_tables.h, by the reverse of their tables.
#ifndef NEJVETSI_PLATFORM_POSIX_SINGLE_BYTE_CODE_PAGE_H_
#define NEJVETSI_PLATFORM_POSIX_SINGLE_BYTE_CODE_PAGE_H_

#include <cstddef>
#include <cstdint>

namespace nejvetsi::platform::posix {

struct SingleByteEncoder;

// The encoder of code_page; null for a code page without a table (ASCII, or
// one the program does not know).
const SingleByteEncoder* SingleByteEncoderOf(uint32_t code_page);

// As WideToCodePage, into the code page of encoder: a character the code page
// lacks, an unpaired surrogate and a character beyond the Basic Multilingual
// Plane each become one "?". A null encoder keeps to ASCII, the part that
// every code page shares.
size_t ToSingleByte(const SingleByteEncoder* encoder, const char16_t* text,
                    size_t length, uint8_t* out, size_t capacity);

}  // namespace nejvetsi::platform::posix

#endif  // NEJVETSI_PLATFORM_POSIX_SINGLE_BYTE_CODE_PAGE_H_
