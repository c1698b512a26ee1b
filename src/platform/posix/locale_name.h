// The name of the locale that governs one category, as setlocale(category,
// "") would find it, read without changing the process's own locale.
#ifndef NEJVETSI_PLATFORM_POSIX_LOCALE_NAME_H_
#define NEJVETSI_PLATFORM_POSIX_LOCALE_NAME_H_

#include <string_view>

namespace nejvetsi::platform::posix {

// By the POSIX precedence: LC_ALL, then the category's own variable
// (category_variable: "LC_" and the category, such as "LC_CTYPE"), then
// LANG, the first that is set and not empty; "C" when none is.
std::string_view LocaleNameOf(const char* category_variable);

}  // namespace nejvetsi::platform::posix

#endif  // NEJVETSI_PLATFORM_POSIX_LOCALE_NAME_H_
