// The end of input on a console, told apart from an interrupt key.
//
// A console read that succeeds with 0 bytes is what a read gets when the
// user types Ctrl+Z at the start of a line, the end of input; it is also
// what a pending read gets while Ctrl+C or Ctrl+Break is being delivered, a
// moment before the system's interrupt action ends the process, which must
// then have written nothing more. So on a console a 0-byte read counts as
// the end only after a short wait, long enough for that action to end the
// process first: a Ctrl+Z still ends the input, a moment later. A 0-byte
// read of a file, a pipe or a character device that is no console (NUL) is
// the end at once.
#ifndef NEJVETSI_PLATFORM_WIN32_CONSOLE_END_WAIT_H_
#define NEJVETSI_PLATFORM_WIN32_CONSOLE_END_WAIT_H_

#include <cstdint>

#include "platform/console_io.h"

namespace nejvetsi::platform::win32 {

// The system starts the interrupt action on a thread of its own as the key
// is delivered; a tenth of a second is ample for it, and short enough that
// nobody waits for a Ctrl+Z.
inline constexpr uint32_t kConsoleEndWaitMilliseconds = 100;

// What the wait needs of the system besides the console services.
class ConsoleEndCalls {
 public:
  virtual ~ConsoleEndCalls() = default;
  // Whether handle is a console's: GetConsoleMode succeeds on it.
  virtual bool IsConsole(Handle handle) = 0;
  virtual void Sleep(uint32_t milliseconds) = 0;
};

// The system's own: GetConsoleMode and Sleep.
ConsoleEndCalls& SystemConsoleEndCalls();

// Console services whose reads wait as above; every other call is inner's.
class ConsoleEndWait final : public ConsoleServices {
 public:
  ConsoleEndWait(ConsoleServices& inner, ConsoleEndCalls& calls)
      : inner_(inner), calls_(calls) {}

  Handle GetStdHandle(int32_t which) override {
    return inner_.GetStdHandle(which);
  }
  FileType GetFileType(Handle handle) override {
    return inner_.GetFileType(handle);
  }
  bool ReadFile(Handle handle, uint8_t* buffer, uint32_t size,
                uint32_t* bytes_read) override;
  bool WriteFile(Handle handle, const uint8_t* data, uint32_t size,
                 uint32_t* bytes_written) override {
    return inner_.WriteFile(handle, data, size, bytes_written);
  }
  uint32_t GetLastError() override { return inner_.GetLastError(); }
  bool CloseHandle(Handle handle) override {
    return inner_.CloseHandle(handle);
  }

 private:
  ConsoleServices& inner_;
  ConsoleEndCalls& calls_;
};

}  // namespace nejvetsi::platform::win32

#endif  // NEJVETSI_PLATFORM_WIN32_CONSOLE_END_WAIT_H_
