/*
 * Passes the exit code straight to Windows.
 */
#include "platform/process_exit.h"

#include "platform/win32/windows_api.h"

namespace nejvetsi::platform {

// Without the leading :: this would call itself.
void ExitProcess(uint32_t code) { ::ExitProcess(code); }

}  // namespace nejvetsi::platform
