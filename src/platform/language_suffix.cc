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

namespace {

constexpr size_t kLongestSuffix = 4;
constexpr size_t kNone = static_cast<size_t>(-1);

// How much of program_path the language file's path keeps before its ".":
// all but the file name's extension. kNone when the path names no file, or
// (on Windows) a file without an extension.
size_t KeptLength(PathView program_path) {
  // One walk back through the file name finds its start and its last dot.
  // Only the file name is searched, so every candidate lies in the
  // program's own folder.
  size_t name = program_path.size();
  size_t dot = kNone;
  while (name > 0 &&
         !IsPathSeparator(static_cast<char16_t>(program_path[name - 1]))) {
    --name;
    if (dot == kNone && program_path[name] == PathChar('.')) dot = name;
  }
  if (name == program_path.size()) return kNone;  // no file name at all
#ifdef _WIN32
  return dot;
#else
  // A dot that starts the name marks a hidden file, not an extension.
  return dot == kNone || dot == name ? program_path.size() : dot;
#endif
}

// Writes the kept part, the "." and the extension (ASCII, the same
// characters in either kind of path) at out; returns the end.
PathChar* WritePath(PathView program_path, size_t kept,
                    std::string_view extension, PathChar* out) {
  out = std::copy(program_path.begin(), program_path.begin() + kept, out);
  *out++ = PathChar('.');
  for (char c : extension) *out++ = static_cast<PathChar>(c);
  return out;
}

// Static, not on the stack: the paths are made at start-up, where the stack
// may be as small as a few kilobytes. in_place_kept is how much of the
// program's path the last one holds before its "."; kNone for none.
PathChar in_place_path[kLongestProgramPath + 1 + kLongestSuffix + 1];
size_t in_place_kept = kNone;

PathView EndInPlacePath(PathChar* end) {
  *end = PathChar();
  return PathView(in_place_path, static_cast<size_t>(end - in_place_path));
}

}  // namespace

PathView LanguageFilePathInPlace(PathView program_path,
                                 std::string_view extension) {
  in_place_kept = kNone;
  if (!IsLanguageSuffix(extension) ||
      program_path.size() > kLongestProgramPath) {
    return PathView();
  }
  const size_t kept = KeptLength(program_path);
  if (kept == kNone) return PathView();
  in_place_kept = kept;
  return EndInPlacePath(
      WritePath(program_path, kept, extension, in_place_path));
}

PathView OtherLanguageFilePathInPlace(std::string_view extension) {
  if (in_place_kept == kNone || !IsLanguageSuffix(extension)) {
    return PathView();
  }
  // The kept part and its "." are there already.
  PathChar* end = in_place_path + in_place_kept + 1;
  for (char c : extension) *end++ = static_cast<PathChar>(c);
  return EndInPlacePath(end);
}

}  // namespace nejvetsi::platform
