#include "platform/win32/console_end_wait.h"

#include "platform/win32/windows_api.h"

namespace nejvetsi::platform::win32 {
namespace {

class SystemCalls final : public ConsoleEndCalls {
 public:
  bool IsConsole(Handle handle) override {
    DWORD mode = 0;
    return ::GetConsoleMode(ToNative(handle), &mode) != FALSE;
  }
  void Sleep(uint32_t milliseconds) override { ::Sleep(milliseconds); }
};

}  // namespace

ConsoleEndCalls& SystemConsoleEndCalls() {
  static SystemCalls calls;
  return calls;
}

bool ConsoleEndWait::ReadFile(Handle handle, uint8_t* buffer, uint32_t size,
                              uint32_t* bytes_read) {
  if (!inner_.ReadFile(handle, buffer, size, bytes_read)) return false;
  // Only a successful read is looked at, so the last error the streams may
  // ask for stays the read's.
  if (*bytes_read == 0 && calls_.IsConsole(handle)) {
    calls_.Sleep(kConsoleEndWaitMilliseconds);
  }
  return true;
}

}  // namespace nejvetsi::platform::win32
