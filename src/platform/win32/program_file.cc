/*
 * Has Windows write a module's path into the caller's buffer and returns a view of it.
 */
#include "platform/win32/program_file.h"

namespace nejvetsi::platform::win32 {

std::wstring_view ModuleFile(HMODULE module,
                             std::span<wchar_t, kMaxPathLength> buffer) {
  const DWORD length = ::GetModuleFileNameW(module, buffer.data(),
                                            static_cast<DWORD>(buffer.size()));
  // A length of 32767 still leaves room for the zero; 32768 means a cut path.
  if (length == 0 || length >= buffer.size()) return {};
  return std::wstring_view(buffer.data(), length);
}

}  // namespace nejvetsi::platform::win32
