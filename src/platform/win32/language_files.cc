#include "platform/language_files.h"

#include <new>

#include "platform/ascii.h"
#include "platform/win32/program_file.h"
#include "platform/win32/windows_api.h"

namespace nejvetsi::platform {
namespace {

// Where a language suffix is set for a program: a string value named by the
// program's full path, per user first, then for the whole machine.
constexpr wchar_t kLocalesKey[] = L"Software\\Nejvetsi\\Locales";

// The suffix set under root for program_path, or "" when there is none or it
// is not 1 to 4 letters or digits.
std::string ReadSuffix(HKEY root, const wchar_t* program_path) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(root, kLocalesKey, 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS) {
    return "";
  }
  // Room for four characters, a terminating zero and one more, so that a
  // longer value fails with ERROR_MORE_DATA instead of being cut to fit.
  wchar_t value[6] = {};
  DWORD type = 0;
  DWORD size = sizeof value;
  const LSTATUS status = ::RegQueryValueExW(
      key, program_path, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  ::RegCloseKey(key);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
    return "";
  }
  // The stored string need not end in a zero; its size says where it ends.
  size_t length = size / sizeof(wchar_t);
  if (length > 0 && value[length - 1] == L'\0') --length;
  std::string suffix;
  for (size_t i = 0; i < length; ++i) {
    if (value[i] > 0x7F) return "";
    suffix += static_cast<char>(value[i]);
  }
  return IsLanguageSuffix(suffix) ? suffix : "";
}

class Win32LanguageFile final : public LanguageFile {
 public:
  explicit Win32LanguageFile(HMODULE module) : module_(module) {}
  ~Win32LanguageFile() override { ::FreeLibrary(module_); }

  bool FindString(uint16_t id, std::u16string_view* text) const override {
    // With no buffer LoadStringW hands out the string in place, which may
    // lack a terminating zero, and its length.
    const wchar_t* in_place = nullptr;
    const int length =
        ::LoadStringW(module_, id, reinterpret_cast<LPWSTR>(&in_place), 0);
    if (length <= 0 || in_place == nullptr) return false;
    *text = std::u16string_view(reinterpret_cast<const char16_t*>(in_place),
                                static_cast<size_t>(length));
    return true;
  }

 private:
  const HMODULE module_;
};

}  // namespace

PathView ProgramPathInPlace() {
  static_assert(win32::kMaxPathLength - 1 <= kLongestProgramPath);
  // Apart from the module look-up's, whose path a report may still hold.
  static wchar_t program_path[win32::kMaxPathLength];
  return win32::ModuleFile(nullptr, program_path);
}

std::string LanguageAbbreviation() {
  wchar_t name[16] = {};
  const int length =
      ::GetLocaleInfoW(::GetThreadLocale(), LOCALE_SABBREVLANGNAME, name, 16);
  // The count includes the terminating zero.
  std::string abbreviation;
  for (int i = 0; i + 1 < length; ++i) {
    const wchar_t c = name[i];
    if (!IsAsciiLetterOrDigit(c)) return "";
    abbreviation += static_cast<char>(AsciiToUpper(c));
  }
  return abbreviation;
}

std::string LanguageSuffixSetting(const wchar_t* program_path) {
  if (program_path[0] == L'\0') return "";
  std::string suffix = ReadSuffix(HKEY_CURRENT_USER, program_path);
  if (suffix.empty()) suffix = ReadSuffix(HKEY_LOCAL_MACHINE, program_path);
  return suffix;
}

std::unique_ptr<LanguageFile> LanguageFile::Load(const wchar_t* path) {
  // As data only: nothing in the file runs, and it needs no DLL of its own.
  const HMODULE module =
      ::LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return nullptr;
  // Where even this small object finds no room, the program keeps its own
  // texts, as it does for any file that does not load.
  auto* file = new (std::nothrow) Win32LanguageFile(module);
  if (file == nullptr) ::FreeLibrary(module);
  return std::unique_ptr<LanguageFile>(file);
}

}  // namespace nejvetsi::platform
