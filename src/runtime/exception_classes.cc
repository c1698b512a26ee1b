#include "runtime/exception_classes.h"

namespace nejvetsi::runtime {

bool InheritsFrom(const ClassInfo& cls, const ClassInfo& ancestor) {
  for (const ClassInfo* step = &cls; step != nullptr; step = step->base) {
    if (step == &ancestor) return true;
  }
  return false;
}

std::u16string TObject::ClassName() const {
  // The names are ASCII, so each byte is one UTF-16 unit.
  const std::string_view name = ClassType().name;
  return std::u16string(name.begin(), name.end());
}

void FreeObject(TObject* object) {
  if (object != nullptr && object->MayBeFreed()) delete object;
}

}  // namespace nejvetsi::runtime
