// Code page numbers for the locale's character-set names.
#ifndef NEJVETSI_PLATFORM_POSIX_CHARSET_NAME_H_
#define NEJVETSI_PLATFORM_POSIX_CHARSET_NAME_H_

#include <cstdint>
#include <string_view>

namespace nejvetsi::platform::posix {

// The code page a character set name (as nl_langinfo(CODESET) gives it)
// stands for. Case, '-' and '_' do not matter. A set without a code page of
// its own gives ASCII (20127): the program's own texts are plain ASCII, and
// ASCII bytes read the same in nearly every character set, whereas UTF-8
// bytes would be garbage in most of them.
uint32_t CodePageFromCharsetName(std::string_view name);

}  // namespace nejvetsi::platform::posix

#endif  // NEJVETSI_PLATFORM_POSIX_CHARSET_NAME_H_
