#include <algorithm>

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
  // One walk back through the file name finds its start and its last dot.
  // Only the file name is searched, so every candidate lies in the
  // program's own folder.
  size_t name = program_path.size();
  size_t dot = Path::npos;
  while (name > 0 &&
         !IsPathSeparator(static_cast<char16_t>(program_path[name - 1]))) {
    --name;
    if (dot == Path::npos && program_path[name] == PathChar('.')) dot = name;
  }
  if (name == program_path.size()) return Path();  // no file name at all
#ifdef _WIN32
  if (dot == Path::npos) return Path();
#else
  // A dot that starts the name marks a hidden file, not an extension.
  if (dot == Path::npos || dot == name) dot = program_path.size();
#endif
  // Made in one allocation, with room for any language suffix in place of
  // this extension: this runs at every start.
  constexpr size_t kLongestSuffix = 4;
  Path path;
  path.reserve(dot + 1 + std::max(extension.size(), kLongestSuffix));
  path.append(program_path, 0, dot);
  path += PathChar('.');
  // The extension is ASCII, the same characters in either kind of path.
  for (char c : extension) path += static_cast<PathChar>(c);
  return path;
}

}  // namespace nejvetsi::platform
