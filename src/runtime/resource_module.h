// The resource module: where the message texts come from. At the first
// lookup, once for the whole run, a language file beside the program may take
// the program's own texts' place.
#ifndef NEJVETSI_RUNTIME_RESOURCE_MODULE_H_
#define NEJVETSI_RUNTIME_RESOURCE_MODULE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace nejvetsi::runtime {

// The text with this id from the language file in use, if one loaded and
// holds it. false leaves the caller to use the program's own text.
bool LookUpLanguageText(uint16_t id, std::u16string* text);

// The same as a view that stays valid for the rest of the run: each text
// found is kept once, so the messages read at start-up cost no copy each.
bool LookUpLanguageTextView(uint16_t id, std::u16string_view* text);

// Whether a language file is in use, looking the module up first if no
// lookup has yet. Until shut-down frees it, a file found stays in use.
bool LanguageFileLoaded();

// Whether the module is looked up and has no language file: every text is
// then the program's own. No lookup is made here.
bool LanguageFileSurelyAbsent();

// Shut-down: frees a loaded language file. Later lookups find none.
void FreeResourceModule();

}  // namespace nejvetsi::runtime

#endif  // NEJVETSI_RUNTIME_RESOURCE_MODULE_H_
