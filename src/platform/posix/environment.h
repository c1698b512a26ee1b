// The pieces of a walk of the environment that looks for several variables
// at once, where a getenv of each would walk it once per variable.
#ifndef NEJVETSI_PLATFORM_POSIX_ENVIRONMENT_H_
#define NEJVETSI_PLATFORM_POSIX_ENVIRONMENT_H_

namespace nejvetsi::platform::posix {

// The value of an environment entry whose name, from text on, is name;
// nullptr for an entry of another name. The caller has compared the
// entry's first letters itself, so that most entries cost one comparison.
inline const char* EnvironmentValueAfter(const char* text, const char* name) {
  while (*name != '\0' && *text == *name) {
    ++text;
    ++name;
  }
  return *name == '\0' && *text == '=' ? text + 1 : nullptr;
}

}  // namespace nejvetsi::platform::posix

#endif  // NEJVETSI_PLATFORM_POSIX_ENVIRONMENT_H_
