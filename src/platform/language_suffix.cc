#include "platform/language_files.h"

namespace nejvetsi::platform {

bool IsLanguageSuffix(std::string_view suffix) {
  if (suffix.empty() || suffix.size() > 4) return false;
  for (char c : suffix) {
    bool ascii_letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!ascii_letter && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

}  // namespace nejvetsi::platform
