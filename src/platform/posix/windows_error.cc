#include "platform/posix/windows_error.h"

#include <cerrno>

namespace nejvetsi::platform::posix {
namespace {

struct ErrnoCode {
  int error;
  uint32_t code;
};

// The Windows code each errno value is reported as; the codes are those the
// run-time has messages for, so a user sees the same text on both systems.
constexpr ErrnoCode kErrnoCodes[] = {
    {EISDIR, 1},    // ERROR_INVALID_FUNCTION: reading a directory
    {ENOENT, 2},    // ERROR_FILE_NOT_FOUND
    {EACCES, 5},    // ERROR_ACCESS_DENIED
    {EPERM, 5},     // ERROR_ACCESS_DENIED
    {EBADF, 6},     // ERROR_INVALID_HANDLE
    {ENOMEM, 8},    // ERROR_NOT_ENOUGH_MEMORY
    {EROFS, 19},    // ERROR_WRITE_PROTECT
    {EINVAL, 87},   // ERROR_INVALID_PARAMETER
    {ENOSPC, 112},  // ERROR_DISK_FULL
    {EFBIG, 223},   // ERROR_FILE_TOO_LARGE
    {EPIPE, 232},   // ERROR_NO_DATA: the reader of the pipe has gone
    {EIO, 1117},    // ERROR_IO_DEVICE
};

thread_local uint32_t last_error = 0;

}  // namespace

uint32_t WindowsErrorFromErrno(int error) {
  for (const ErrnoCode& entry : kErrnoCodes) {
    if (entry.error == error) return entry.code;
  }
  return kErrorGenFailure;
}

void SetLastErrorFromErrno(int error) {
  last_error = WindowsErrorFromErrno(error);
}

uint32_t LastError() { return last_error; }

}  // namespace nejvetsi::platform::posix
