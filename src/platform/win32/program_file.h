// The file of a loaded module, the program's own among them: the one look-up
// that both the language files and the module of an address go by.
#ifndef NEJVETSI_PLATFORM_WIN32_PROGRAM_FILE_H_
#define NEJVETSI_PLATFORM_WIN32_PROGRAM_FILE_H_

#include <span>
#include <string_view>

#include "platform/win32/windows_api.h"

namespace nejvetsi::platform::win32 {

// The longest path Windows opens, with its terminating zero.
inline constexpr size_t kMaxPathLength = 32768;

// The full path of module's file (nullptr: the program's), NUL-terminated,
// written to buffer (kMaxPathLength units); empty when the system gives
// none. Never a cut path: GetModuleFileNameW cuts a long name to the buffer
// and says so only by filling it, and the buffer holds the longest path
// Windows opens, so a filled one counts as none. It allocates nothing; the
// buffers are static storage of their users, not on the stack, which may be
// small at start-up and after a stack overflow.
std::wstring_view ModuleFile(HMODULE module,
                             std::span<wchar_t, kMaxPathLength> buffer);

}  // namespace nejvetsi::platform::win32

#endif  // NEJVETSI_PLATFORM_WIN32_PROGRAM_FILE_H_
