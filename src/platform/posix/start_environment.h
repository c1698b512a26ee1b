// The environment variables that start-up reads (the locale's, and where the
// user's settings lie), found in one walk of the environment as the platform
// starts instead of one walk for each question: the program never changes
// its environment, so a later walk would find the same.
#ifndef NEJVETSI_PLATFORM_POSIX_START_ENVIRONMENT_H_
#define NEJVETSI_PLATFORM_POSIX_START_ENVIRONMENT_H_

namespace nejvetsi::platform::posix {

// Each value, nullptr for a variable that is not set. As for getenv, the
// first entry of a name counts, even when it is empty.
struct StartVariables {
  const char* lc_all = nullptr;
  const char* lc_ctype = nullptr;
  const char* lc_messages = nullptr;
  const char* lang = nullptr;
  const char* xdg_config_home = nullptr;
  const char* home = nullptr;
};

// Notes the variables as the environment holds them now: StartPlatform.
void NoteStartVariables();

// The noted variables; before they are noted (a test that never starts the
// platform, and may change the environment between questions), the
// environment's own at this moment, read again at each call.
const StartVariables& StartVariablesNow();

}  // namespace nejvetsi::platform::posix

#endif  // NEJVETSI_PLATFORM_POSIX_START_ENVIRONMENT_H_
