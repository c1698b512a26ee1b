// The legacy machine kind whose floating-point mask bits may come from a
// machine-wide setting (GetKeyboardType and the FPUMaskValue registry value).
#ifndef NEJVETSI_PLATFORM_KEYBOARD_H_
#define NEJVETSI_PLATFORM_KEYBOARD_H_

#include <cstdint>
#include <optional>

namespace nejvetsi::platform {

// GetKeyboardType(0) and GetKeyboardType(1).
struct KeyboardType {
  int32_t type;
  int32_t subtype;
};
KeyboardType GetKeyboardTypeInfo();

// The FPUMaskValue setting (up to four bytes), when the key and value exist.
std::optional<uint32_t> ReadFpuMaskValue();

}  // namespace nejvetsi::platform

#endif  // NEJVETSI_PLATFORM_KEYBOARD_H_
