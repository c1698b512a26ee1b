// The console and file services the text streams rely on, shaped as the
// Windows calls they stand for (GetStdHandle, GetFileType, ReadFile,
// WriteFile, GetLastError, CloseHandle) and no more.
//
// The services in force are reached through Console(); tests put a fake in
// their place with SetConsoleForTesting to count calls and inject failures.
#ifndef NEJVETSI_PLATFORM_CONSOLE_IO_H_
#define NEJVETSI_PLATFORM_CONSOLE_IO_H_

#include <cstdint>

namespace nejvetsi::platform {

using Handle = intptr_t;
inline constexpr Handle kInvalidHandle = -1;  // INVALID_HANDLE_VALUE

// GetStdHandle's arguments.
inline constexpr int32_t kStdInputHandle = -10;
inline constexpr int32_t kStdOutputHandle = -11;
inline constexpr int32_t kStdErrorHandle = -12;

// GetFileType's answers.
enum class FileType : uint32_t {
  kUnknown = 0,  // also the answer for a handle that is not valid
  kDisk = 1,
  kChar = 2,  // a console or another character device
  kPipe = 3,
};

// Windows error codes that the streams look at.
inline constexpr uint32_t kErrorBrokenPipe = 109;

class ConsoleServices {
 public:
  // kInvalidHandle when the process has no such handle.
  virtual Handle GetStdHandle(int32_t which) = 0;
  virtual FileType GetFileType(Handle handle) = 0;
  // One read of at most size bytes; *bytes_read 0 with true is the end.
  virtual bool ReadFile(Handle handle, uint8_t* buffer, uint32_t size,
                        uint32_t* bytes_read) = 0;
  // Writes all of data; false on failure.
  virtual bool WriteFile(Handle handle, const uint8_t* data, uint32_t size,
                         uint32_t* bytes_written) = 0;
  // The Windows error code of this thread's last failed call.
  virtual uint32_t GetLastError() = 0;
  virtual bool CloseHandle(Handle handle) = 0;

 protected:
  // None is destroyed through this interface. Not virtual, so that the
  // system's services, a static object, have no end to run at exit and ask
  // for no registration of one at start-up.
  ~ConsoleServices() = default;
};

// The services in force: the system's, unless a test has put others in place.
ConsoleServices& Console();
ConsoleServices& SystemConsole();
// nullptr puts the system's services back.
void SetConsoleForTesting(ConsoleServices* services);

}  // namespace nejvetsi::platform

#endif  // NEJVETSI_PLATFORM_CONSOLE_IO_H_
