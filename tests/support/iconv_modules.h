// Whether the host's iconv has its code-page modules: every code page but
// UTF-8 and ASCII is converted by one. A Linux cross build run under qemu has
// none, since the cross compiler's C library ships without them; the tests
// of those code pages skip there and say so.
#ifndef NEJVETSI_TESTS_SUPPORT_ICONV_MODULES_H_
#define NEJVETSI_TESTS_SUPPORT_ICONV_MODULES_H_

#ifndef _WIN32
#include <iconv.h>
#endif

#include <cstdint>

namespace nejvetsi::test_support {

inline constexpr char kNoIconvModules[] =
    "the host's C library has no iconv code-page modules here";

inline bool HasIconvModules() {
#ifdef _WIN32
  return true;  // Windows converts every code page itself
#else
  static const bool has = [] {
    const iconv_t converter = iconv_open("CP1252", "UTF-16LE");
    if (converter == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_close(converter);
    return true;
  }();
  return has;
#endif
}

// Whether a conversion into code_page needs a module the host lacks. A code
// page that iconv does not know at all (kept to ASCII) needs none.
inline bool LacksModuleFor(uint32_t code_page) {
  constexpr uint32_t kUtf8 = 65001, kAscii = 20127, kUnknown = 4294967;
  return code_page != kUtf8 && code_page != kAscii && code_page != kUnknown &&
         !HasIconvModules();
}

}  // namespace nejvetsi::test_support

#endif  // NEJVETSI_TESTS_SUPPORT_ICONV_MODULES_H_
