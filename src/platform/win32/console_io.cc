// The console services are the Windows calls themselves: the streams were
// shaped after them, so each member passes its arguments straight through.
// Reads go through the wait at a console's 0-byte read (console_end_wait.h).
#include "platform/console_io.h"
#include "platform/win32/console_end_wait.h"
#include "platform/win32/windows_api.h"

namespace nejvetsi::platform {
namespace {

using win32::FromNative;
using win32::ToNative;

class Win32Console final : public ConsoleServices {
 public:
  Handle GetStdHandle(int32_t which) override {
    // A process started without one of its standard handles may get NULL
    // here rather than INVALID_HANDLE_VALUE; it is passed on as it is, and
    // the GetFileType or ReadFile on it then fails as the system decides.
    return FromNative(::GetStdHandle(static_cast<DWORD>(which)));
  }

  FileType GetFileType(Handle handle) override {
    return static_cast<FileType>(::GetFileType(ToNative(handle)));
  }

  bool ReadFile(Handle handle, uint8_t* buffer, uint32_t size,
                uint32_t* bytes_read) override {
    DWORD read = 0;
    const BOOL ok = ::ReadFile(ToNative(handle), buffer, size, &read, nullptr);
    *bytes_read = read;
    return ok != FALSE;
  }

  bool WriteFile(Handle handle, const uint8_t* data, uint32_t size,
                 uint32_t* bytes_written) override {
    DWORD written = 0;
    const BOOL ok =
        ::WriteFile(ToNative(handle), data, size, &written, nullptr);
    *bytes_written = written;
    return ok != FALSE;
  }

  uint32_t GetLastError() override { return ::GetLastError(); }

  bool CloseHandle(Handle handle) override {
    return ::CloseHandle(ToNative(handle)) != FALSE;
  }
};

}  // namespace

ConsoleServices& SystemConsole() {
  static Win32Console calls;
  static win32::ConsoleEndWait console(calls, win32::SystemConsoleEndCalls());
  return console;
}

}  // namespace nejvetsi::platform
