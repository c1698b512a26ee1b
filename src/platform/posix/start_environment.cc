#include "platform/posix/start_environment.h"

#include <unistd.h>

#include "platform/posix/environment.h"

namespace nejvetsi::platform::posix {
namespace {

// The variables, in *found, from one walk of the environment. Most entries
// cost one comparison of their first letter.
void ReadStartVariables(StartVariables* found) {
  *found = StartVariables();
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const char* const text = *entry;
    switch (text[0]) {
      case 'L':
        if (text[1] == 'C' && text[2] == '_') {
          const char* const category = text + 3;
          if (found->lc_all == nullptr) {
            found->lc_all = EnvironmentValueAfter(category, "ALL");
          }
          if (found->lc_ctype == nullptr) {
            found->lc_ctype = EnvironmentValueAfter(category, "CTYPE");
          }
          if (found->lc_messages == nullptr) {
            found->lc_messages = EnvironmentValueAfter(category, "MESSAGES");
          }
        } else if (found->lang == nullptr) {
          found->lang = EnvironmentValueAfter(text + 1, "ANG");
        }
        break;
      case 'X':
        if (found->xdg_config_home == nullptr) {
          found->xdg_config_home =
              EnvironmentValueAfter(text + 1, "DG_CONFIG_HOME");
        }
        break;
      case 'H':
        if (found->home == nullptr) {
          found->home = EnvironmentValueAfter(text + 1, "OME");
        }
        break;
      default:
        break;
    }
  }
}

StartVariables noted;
bool is_noted = false;
StartVariables read_now;

}  // namespace

void NoteStartVariables() {
  ReadStartVariables(&noted);
  is_noted = true;
}

const StartVariables& StartVariablesNow() {
  if (is_noted) return noted;
  ReadStartVariables(&read_now);
  return read_now;
}

}  // namespace nejvetsi::platform::posix
