#include "runtime/resource_module.h"

#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "platform/language_files.h"

namespace nejvetsi::runtime {
namespace {

using platform::LanguageFile;

struct ResourceModule {
  bool looked_up = false;
  std::unique_ptr<LanguageFile> language_file;
  // The texts handed out as views, each kept once; they outlive the file.
  std::map<uint16_t, std::u16string> kept_texts;
};

// The extensions are tried in order, each once: the suffix setting, the
// language abbreviation, its first two letters; each must be a language
// suffix. Each names a file beside the program, and then (on POSIX) the same
// file where an installed program's data lies, so the language chosen
// counts before the place. This runs at every start, so it allocates
// nothing: the suffixes are at most four characters, which a string holds in
// place, and the paths are the platform's static ones.
std::unique_ptr<LanguageFile> FindLanguageFile() {
  const platform::PathView program = platform::ProgramPathInPlace();
  // The path in place is NUL-terminated; an empty one may have no storage.
  static constexpr platform::PathChar kNoPath[] = {0};
  const std::string setting =
      platform::LanguageSuffixSetting(program.empty() ? kNoPath : program.data());
  const std::string abbreviation = platform::LanguageAbbreviation();
  const std::string_view tries[] = {
      setting, abbreviation, std::string_view(abbreviation).substr(0, 2)};
  bool first = true;
  for (size_t i = 0; i < std::size(tries); ++i) {
    const std::string_view extension = tries[i];
    if (!platform::IsLanguageSuffix(extension)) continue;
    bool tried = false;
    for (size_t j = 0; j < i; ++j) tried = tried || tries[j] == extension;
    if (tried) continue;
    // The candidates differ in their extension only.
    const platform::PathView candidate =
        first ? platform::LanguageFilePathInPlace(program, extension)
              : platform::OtherLanguageFilePathInPlace(extension);
    first = false;
    if (candidate.empty()) return nullptr;  // the program's name gives none
    // A file that is there but is no resource file is passed over.
    if (auto file = LanguageFile::Load(candidate.data())) return file;
    const platform::PathView shared = platform::SharedLanguageFilePathInPlace();
    if (shared.empty()) continue;
    if (auto file = LanguageFile::Load(shared.data())) return file;
  }
  return nullptr;
}

// Never destroyed, so no lookup made while the process ends can meet it gone;
// FreeResourceModule frees the file itself. Made in place, allocating
// nothing: when an allocation of the first lookup fails, the process ends and
// its shut-down frees the module, which must then find the module made, not
// its making still under way. Made at the first call under a plain test
// rather than a guarded static: the program runs on one thread, and the
// making calls nothing that could come back here.
ResourceModule& Module() {
  alignas(ResourceModule) static unsigned char storage[sizeof(ResourceModule)];
  static ResourceModule* module = nullptr;
  if (module == nullptr) module = new (storage) ResourceModule;
  return *module;
}

void LookUpOnce(ResourceModule& module) {
  if (module.looked_up) return;
  module.looked_up = true;
  module.language_file = FindLanguageFile();
}

}  // namespace

// A text that the loaded file lacks (or holds empty: a string table cannot
// tell the two apart) falls back to the program's own text, on both builds,
// so a partly translated file never blanks a message.
bool LookUpLanguageText(uint16_t id, std::u16string* text) {
  ResourceModule& module = Module();
  LookUpOnce(module);
  std::u16string_view found;
  if (module.language_file == nullptr ||
      !module.language_file->FindString(id, &found)) {
    return false;
  }
  text->assign(found);
  return true;
}

namespace {

// LookUpLanguageTextView with a file in use or not yet looked for: out of
// line, so that the usual call, without a file, saves and restores nothing
// for the kept texts' search.
[[gnu::noinline]] bool LookUpKeptTextView(ResourceModule& module, uint16_t id,
                                          std::u16string_view* text) {
  const auto kept = module.kept_texts.find(id);
  if (kept != module.kept_texts.end()) {
    *text = kept->second;
    return true;
  }
  std::u16string found;
  if (!LookUpLanguageText(id, &found)) return false;
  *text = module.kept_texts.emplace(id, std::move(found)).first->second;
  return true;
}

}  // namespace

bool LookUpLanguageTextView(uint16_t id, std::u16string_view* text) {
  ResourceModule& module = Module();
  if (module.looked_up && module.language_file == nullptr) return false;
  return LookUpKeptTextView(module, id, text);
}

bool LanguageFileSurelyAbsent() {
  const ResourceModule& module = Module();
  return module.looked_up && module.language_file == nullptr;
}

bool LanguageFileLoaded() {
  ResourceModule& module = Module();
  LookUpOnce(module);
  return module.language_file != nullptr;
}

void FreeResourceModule() {
  ResourceModule& module = Module();
  module.looked_up = true;
  module.language_file.reset();
}

}  // namespace nejvetsi::runtime
