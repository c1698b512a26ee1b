#include "platform/posix/locale_name.h"

#include <unistd.h>

#include "platform/posix/environment.h"

namespace nejvetsi::platform::posix {

std::string_view LocaleNameOf(const char* category_variable) {
  // One walk of the environment finds all three variables, where a getenv
  // of each would walk it three times: this runs twice at every start. As
  // for getenv, the first entry of a name counts, even when it is empty.
  const char* all = nullptr;
  const char* category = nullptr;
  const char* lang = nullptr;
  const char* const category_name = category_variable + 3;  // after "LC_"
  for (char** entry = environ; entry != nullptr && *entry != nullptr;
       ++entry) {
    const char* const text = *entry;
    if (text[0] != 'L') continue;
    if (text[1] == 'C' && text[2] == '_') {
      if (all == nullptr) all = EnvironmentValueAfter(text + 3, "ALL");
      if (category == nullptr) category = EnvironmentValueAfter(text + 3, category_name);
    } else if (lang == nullptr) {
      lang = EnvironmentValueAfter(text + 1, "ANG");
    }
  }
  for (const char* value : {all, category, lang}) {
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

}  // namespace nejvetsi::platform::posix
