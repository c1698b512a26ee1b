#include "platform/ascii.h"
#include "platform/language_files.h"

namespace nejvetsi::platform {

bool IsLanguageSuffix(std::string_view suffix) {
  if (suffix.empty() || suffix.size() > 4) return false;
  for (char c : suffix) {
    if (!IsAsciiLetterOrDigit(c)) return false;
  }
  return true;
}

}  // namespace nejvetsi::platform
