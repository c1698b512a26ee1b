#include <algorithm>
#include <string_view>

#include "platform/ascii.h"
#include "platform/language_files.h"
#include "platform/module_info.h"

namespace nejvetsi::platform {
namespace {

constexpr size_t kLongestSuffix = 4;
constexpr size_t kNone = static_cast<size_t>(-1);

// How much of program_path the language file's path keeps before its ".":
// all but the file name's extension. kNone when the path names no file, or
// (on Windows) a file without an extension. *name is where the file name
// starts.
size_t KeptLength(PathView program_path, size_t* name_start) {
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
  *name_start = name;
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
size_t in_place_name = 0;    // where its file name starts
size_t in_place_length = 0;  // without the terminating zero

#ifndef _WIN32
// An installed program's data folder, from the program's own.
constexpr std::string_view kSharedFolder = "../share/nejvetsi/";
char shared_path[kLongestProgramPath + kSharedFolder.size() + 1 +
                 kLongestSuffix + 1];
// How much of shared_path is made, up to and with the "." before the
// extension; kNone when it belongs to no path in place yet.
size_t shared_kept = kNone;
#endif

PathView EndInPlacePath(PathChar* end) {
  *end = PathChar();
  in_place_length = static_cast<size_t>(end - in_place_path);
  return PathView(in_place_path, in_place_length);
}

}  // namespace

PathView LanguageFilePathInPlace(PathView program_path,
                                 std::string_view extension) {
  in_place_kept = kNone;
#ifndef _WIN32
  shared_kept = kNone;
#endif
  if (!IsLanguageSuffix(extension) ||
      program_path.size() > kLongestProgramPath) {
    return PathView();
  }
  size_t name;
  const size_t kept = KeptLength(program_path, &name);
  if (kept == kNone) return PathView();
  in_place_kept = kept;
  in_place_name = name;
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

PathView SharedLanguageFilePathInPlace() {
#ifdef _WIN32
  return PathView();
#else
  if (in_place_kept == kNone) return PathView();
  // The folder, the data folder from it, and the file's name up to its "."
  // are the same for every extension: made once.
  if (shared_kept == kNone) {
    char* end =
        std::copy(in_place_path, in_place_path + in_place_name, shared_path);
    end = std::copy(kSharedFolder.begin(), kSharedFolder.end(), end);
    end = std::copy(in_place_path + in_place_name,
                    in_place_path + in_place_kept + 1, end);
    shared_kept = static_cast<size_t>(end - shared_path);
  }
  char* end = std::copy(in_place_path + in_place_kept + 1,
                        in_place_path + in_place_length + 1,  // its zero too
                        shared_path + shared_kept);
  return PathView(shared_path, static_cast<size_t>(end - 1 - shared_path));
#endif
}

}  // namespace nejvetsi::platform
