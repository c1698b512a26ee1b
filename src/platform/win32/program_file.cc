#include "platform/win32/program_file.h"

namespace nejvetsi::platform::win32 {
namespace {

// The longest path Windows opens, with its terminating zero. Static, not on
// the stack: the look-up runs at start-up, where the stack may be small, and
// when a report is written after a stack overflow.
constexpr DWORD kMaxPathLength = 32768;
wchar_t module_file[kMaxPathLength];

}  // namespace

std::wstring_view ModuleFile(HMODULE module) {
  const DWORD length =
      ::GetModuleFileNameW(module, module_file, kMaxPathLength);
  if (length == 0 || length >= kMaxPathLength) return {};
  return std::wstring_view(module_file, length);
}

}  // namespace nejvetsi::platform::win32
