// The pieces of a walk of the environment that looks for several variables
// at once, where a getenv of each would walk it once per variable.
#ifndef NEJVETSI_PLATFORM_POSIX_ENVIRONMENT_H_
#define NEJVETSI_PLATFORM_POSIX_ENVIRONMENT_H_

#include <cstddef>
#include <string_view>

namespace nejvetsi::platform::posix {

// The value of an environment entry whose name, from text on, is name;
// nullptr for an entry of another name. The caller has compared the
// entry's first letters itself, so that most entries cost one comparison.
// The comparison stops at the first byte that differs, the entry's end
// included, so it never reads past the entry; with name known where it is
// inlined, it is a few compares.
inline const char* EnvironmentValueAfter(const char* text,
                                         std::string_view name) {
  for (size_t i = 0; i < name.size(); ++i) {
    if (text[i] != name[i]) return nullptr;
  }
  return text[name.size()] == '=' ? text + name.size() + 1 : nullptr;
}

}  // namespace nejvetsi::platform::posix

#endif  // NEJVETSI_PLATFORM_POSIX_ENVIRONMENT_H_
