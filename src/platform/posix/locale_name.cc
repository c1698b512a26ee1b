#include "platform/posix/locale_name.h"

#include <cstdlib>

namespace nejvetsi::platform::posix {

std::string_view LocaleNameOf(const char* category_variable) {
  for (const char* variable : {"LC_ALL", category_variable, "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

}  // namespace nejvetsi::platform::posix
