#include "platform/ascii.h"
#include "platform/language_files.h"
#include "platform/module_info.h"

namespace nejvetsi::platform {

bool IsLanguageSuffix(std::string_view suffix) {
  if (suffix.empty() || suffix.size() > 4) return false;
  for (char c : suffix) {
    if (!IsAsciiLetterOrDigit(c)) return false;
  }
  return true;
}

Path LanguageFilePath(const Path& program_path, std::string_view extension) {
  size_t name = 0;
  for (size_t i = 0; i < program_path.size(); ++i) {
    if (IsPathSeparator(static_cast<char16_t>(program_path[i]))) name = i + 1;
  }
  if (name == program_path.size()) return Path();  // no file name at all
  // Only the file name is searched, so every candidate lies in the program's
  // own folder.
  size_t dot = program_path.rfind(PathChar('.'));
#ifdef _WIN32
  if (dot == Path::npos || dot < name) return Path();
#else
  // A dot that starts the name marks a hidden file, not an extension.
  if (dot == Path::npos || dot <= name) dot = program_path.size();
#endif
  Path path = program_path.substr(0, dot);
  path += PathChar('.');
  // The extension is ASCII, the same characters in either kind of path.
  for (char c : extension) path += static_cast<PathChar>(c);
  return path;
}

}  // namespace nejvetsi::platform
