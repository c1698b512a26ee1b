#include "runtime/resource_module.h"

namespace nejvetsi::runtime {

// No language files yet: the program's own texts are used.
bool LookUpLanguageText(uint16_t, std::u16string*) { return false; }

void FreeResourceModule() {}

}  // namespace nejvetsi::runtime
