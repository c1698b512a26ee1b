#include "platform/keyboard.h"

namespace nejvetsi::platform {

// No POSIX machine is of the legacy kind: type 4, so the setting is never
// read.
KeyboardType GetKeyboardTypeInfo() { return {4, 0}; }

std::optional<uint32_t> ReadFpuMaskValue() { return std::nullopt; }

}  // namespace nejvetsi::platform
