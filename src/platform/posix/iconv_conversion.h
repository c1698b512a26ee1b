// Conversion of UTF-16 text into a code page by iconv, for the code pages not
// converted directly. The only file that uses iconv.
#ifndef NEJVETSI_PLATFORM_POSIX_ICONV_CONVERSION_H_
#define NEJVETSI_PLATFORM_POSIX_ICONV_CONVERSION_H_

#include <cstddef>
#include <cstdint>

namespace nejvetsi::platform::posix {

// As WideToCodePage. False, with nothing written, when iconv does not know
// the code page.
bool IconvToCodePage(uint32_t code_page, const char16_t* text, size_t length,
                     uint8_t* out, size_t capacity, size_t* written);

}  // namespace nejvetsi::platform::posix

#endif  // NEJVETSI_PLATFORM_POSIX_ICONV_CONVERSION_H_
