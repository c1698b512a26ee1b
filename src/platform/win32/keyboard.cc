#include "platform/keyboard.h"

#include "platform/win32/windows_api.h"

namespace nejvetsi::platform {
namespace {

// Where the machine-wide floating-point mask setting lives.
constexpr wchar_t kFpuMaskKey[] = L"Software\\Nejvetsi\\Runtime";
constexpr wchar_t kFpuMaskValueName[] = L"FPUMaskValue";

}  // namespace

KeyboardType GetKeyboardTypeInfo() {
  return {::GetKeyboardType(0), ::GetKeyboardType(1)};
}

std::optional<uint32_t> ReadFpuMaskValue() {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFpuMaskKey, 0, KEY_QUERY_VALUE,
                      &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // Up to four bytes, whatever the value's type: a shorter value fills the
  // low bytes, a longer one is no setting at all.
  uint8_t bytes[4] = {0, 0, 0, 0};
  DWORD size = sizeof bytes;
  const LSTATUS status = ::RegQueryValueExW(key, kFpuMaskValueName, nullptr,
                                            nullptr, bytes, &size);
  ::RegCloseKey(key);
  if (status != ERROR_SUCCESS) return std::nullopt;
  return static_cast<uint32_t>(bytes[0]) |
         static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 |
         static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace nejvetsi::platform
