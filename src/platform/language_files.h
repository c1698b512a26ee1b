// What the resource module needs of the system to find a language file: the
// program's own path, the user's language abbreviation, the language suffix
// setting, and the loading of a resource file as data. The Windows calls they
// stand for are GetModuleFileNameW, GetLocaleInfoW(LOCALE_SABBREVLANGNAME),
// the Software\Nejvetsi\Locales registry value (HKEY_CURRENT_USER, then
// HKEY_LOCAL_MACHINE), and LoadLibraryExW(LOAD_LIBRARY_AS_DATAFILE),
// LoadStringW and FreeLibrary.
#ifndef NEJVETSI_PLATFORM_LANGUAGE_FILES_H_
#define NEJVETSI_PLATFORM_LANGUAGE_FILES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ascii.h"

namespace nejvetsi::platform {

// A path in the system's own form: UTF-16 for the wide Windows calls, bytes
// on POSIX. The resource module only looks for and appends ASCII characters,
// which are the same unit in both.
#ifdef _WIN32
using PathChar = wchar_t;
#else
using PathChar = char;
#endif
using PathView = std::basic_string_view<PathChar>;

// The longest path of the program's file that the system hands out, in
// units, without its terminating zero.
#ifdef _WIN32
inline constexpr size_t kLongestProgramPath = 32767;
#else
inline constexpr size_t kLongestProgramPath = 4095;
#endif

// The full path of the running program's file, NUL-terminated, in static
// storage that the next call fills again with the same path; empty when the
// system cannot tell. It allocates nothing: the language file is looked up
// at every start.
PathView ProgramPathInPlace();

// The language file with this extension that belongs to the program at
// program_path: in the same folder, named like the program with its
// extension replaced. A dot in a folder name never counts. On POSIX, where a
// program's file name has no extension, one is added (nejvetsi becomes
// nejvetsi.CSY); on Windows such a name has no language file. Empty when
// there is none, and for an extension that is no language suffix.
// NUL-terminated, in static storage that the next call overwrites; it
// allocates nothing.
PathView LanguageFilePathInPlace(PathView program_path,
                                 std::string_view extension);

// The path that LanguageFilePathInPlace made last with another extension,
// in the same storage: trying the next candidate needs no new walk through
// the program's path. Empty when that call made none, and for an extension
// that is no language suffix.
PathView OtherLanguageFilePathInPlace(std::string_view extension);

// The second place where the file that LanguageFilePathInPlace or
// OtherLanguageFilePathInPlace made last is looked for, on POSIX: the same
// file in ../share/nejvetsi/ from the program's folder, which is where an
// installed program's data lies. /usr/bin/nejvetsi.CSY gives
// /usr/bin/../share/nejvetsi/nejvetsi.CSY: the system resolves the ".." from
// the folder itself, through whatever links lead to it. NUL-terminated, in
// static storage of its own; it allocates nothing, and for the next
// extension it writes only the extension. Empty when that call made none,
// and on Windows, where a program's language files lie beside it only.
PathView SharedLanguageFilePathInPlace();

// The user's language as the three-letter abbreviation of Windows (ENU, CSY,
// ...), in uppercase ASCII. It may be shorter where the system knows only a
// two-letter language code, and is empty when it knows none.
std::string LanguageAbbreviation();

// The language suffix set for the program at program_path, which names the
// file to try first; empty when none is set. Whatever the setting holds, the
// answer is 1 to 4 ASCII letters or digits or empty, so it can never lead a
// file name out of the program's folder.
// program_path is NUL-terminated.
std::string LanguageSuffixSetting(const PathChar* program_path);

// A language resource file: a Windows resource DLL loaded as data, from which
// only its string table is read. The same file serves both builds.
class LanguageFile {
 public:
  virtual ~LanguageFile() = default;  // frees the file

  // The file at path, or nullptr when it does not load: missing, not a
  // regular file, unreadable, or not a resource file (whatever its size), or
  // the memory for its texts is not there.
  // path is NUL-terminated.
  static std::unique_ptr<LanguageFile> Load(const PathChar* path);

  // The string with this id, in the file's own storage, which lasts as long
  // as the file. false when the file has none, which a string table cannot
  // tell from an empty string (LoadStringW answers 0 for both); *text is
  // then left as it was.
  virtual bool FindString(uint16_t id, std::u16string_view* text) const = 0;
};

// True for 1 to 4 ASCII letters or digits: what may follow the program's
// name and its "." as the extension of a language file. Inline: the look-up
// asks it of each suffix it tries, at every start.
inline bool IsLanguageSuffix(std::string_view suffix) {
  if (suffix.empty() || suffix.size() > 4) return false;
  for (char c : suffix) {
    if (!IsAsciiLetterOrDigit(c)) return false;
  }
  return true;
}

}  // namespace nejvetsi::platform

#endif  // NEJVETSI_PLATFORM_LANGUAGE_FILES_H_
