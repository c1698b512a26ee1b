// The Windows language abbreviation (LOCALE_SABBREVLANGNAME) of a POSIX
// locale name such as cs_CZ.UTF-8: the stand-in for GetLocaleInfoW where the
// system knows locales only by name.
#ifndef NEJVETSI_PLATFORM_POSIX_LOCALE_ABBREVIATION_H_
#define NEJVETSI_PLATFORM_POSIX_LOCALE_ABBREVIATION_H_

#include <string>
#include <string_view>

namespace nejvetsi::platform::posix {

// locale_name has the form language[_territory][.codeset][@modifier]. The C
// and POSIX locales count as en_US (ENU). A language and territory in the
// table give their abbreviation; any other locale gives its two-letter
// language code in uppercase, and one without such a code gives "".
std::string AbbreviationOfLocale(std::string_view locale_name);

}  // namespace nejvetsi::platform::posix

#endif  // NEJVETSI_PLATFORM_POSIX_LOCALE_ABBREVIATION_H_
