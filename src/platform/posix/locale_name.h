// The name of the locale that governs one category, as setlocale(category,
// "") would find it, read without changing the process's own locale.
#ifndef NEJVETSI_PLATFORM_POSIX_LOCALE_NAME_H_
#define NEJVETSI_PLATFORM_POSIX_LOCALE_NAME_H_

#include <string_view>

namespace nejvetsi::platform::posix {

// The categories the program asks about.
enum class LocaleCategory { kCtype, kMessages };

// By the POSIX precedence: LC_ALL, then the category's own variable
// (LC_CTYPE, LC_MESSAGES), then LANG, the first that is set and not empty;
// "C" when none is. From the variables start-up noted (start_environment.h).
std::string_view LocaleNameOf(LocaleCategory category);

}  // namespace nejvetsi::platform::posix

#endif  // NEJVETSI_PLATFORM_POSIX_LOCALE_NAME_H_
