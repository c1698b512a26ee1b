#include "platform/posix/locale_name.h"

#include "platform/posix/start_environment.h"

namespace nejvetsi::platform::posix {

std::string_view LocaleNameOf(LocaleCategory category) {
  const StartVariables& variables = StartVariablesNow();
  const char* const own = category == LocaleCategory::kCtype
                              ? variables.lc_ctype
                              : variables.lc_messages;
  for (const char* value : {variables.lc_all, own, variables.lang}) {
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

}  // namespace nejvetsi::platform::posix
