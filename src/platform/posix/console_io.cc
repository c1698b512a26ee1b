// The console services over POSIX file descriptors.
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console_io.h"
#include "platform/posix/std_handles.h"
#include "platform/posix/windows_error.h"

namespace nejvetsi::platform {
namespace {

// Waits until fd is ready for events. A descriptor left non-blocking by
// whoever handed it to us must behave like a blocking one, as a Windows
// handle does. Errors and hang-ups also end the wait: the retried call then
// reports them.
void WaitUntilReady(int fd, short events) {
  pollfd entry{fd, events, 0};
  while (poll(&entry, 1, -1) == -1 && errno == EINTR) {
  }
}

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

class PosixConsole final : public ConsoleServices {
 public:
  Handle GetStdHandle(int32_t which) override {
    int fd;
    switch (which) {
      case kStdInputHandle:
        fd = STDIN_FILENO;
        break;
      case kStdOutputHandle:
        fd = STDOUT_FILENO;
        break;
      case kStdErrorHandle:
        fd = STDERR_FILENO;
        break;
      default:
        return kInvalidHandle;
    }
    return posix::StdFdAvailable(fd) ? fd : kInvalidHandle;
  }

  FileType GetFileType(Handle handle) override {
    struct stat info;
    if (handle < 0 || fstat(static_cast<int>(handle), &info) != 0) {
      return FileType::kUnknown;
    }
    if (S_ISCHR(info.st_mode)) return FileType::kChar;
    if (S_ISREG(info.st_mode) || S_ISBLK(info.st_mode)) return FileType::kDisk;
    if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
      return FileType::kPipe;
    }
    return FileType::kUnknown;
  }

  bool ReadFile(Handle handle, uint8_t* buffer, uint32_t size,
                uint32_t* bytes_read) override {
    *bytes_read = 0;
    const int fd = static_cast<int>(handle);
    for (;;) {
      const ssize_t got = read(fd, buffer, size);
      if (got >= 0) {
        *bytes_read = static_cast<uint32_t>(got);
        return true;
      }
      if (errno == EINTR) continue;
      if (WouldBlock(errno)) {
        WaitUntilReady(fd, POLLIN);
        continue;
      }
      posix::SetLastErrorFromErrno(errno);
      return false;
    }
  }

  bool WriteFile(Handle handle, const uint8_t* data, uint32_t size,
                 uint32_t* bytes_written) override {
    *bytes_written = 0;
    const int fd = static_cast<int>(handle);
    uint32_t done = 0;
    while (done < size) {
      const ssize_t put = write(fd, data + done, size - done);
      if (put > 0) {
        done += static_cast<uint32_t>(put);
        *bytes_written = done;
        continue;
      }
      if (put == 0) {
        // No progress and no error: retrying could spin for ever.
        posix::SetLastErrorFromErrno(EIO);
        return false;
      }
      if (errno == EINTR) continue;
      if (WouldBlock(errno)) {
        WaitUntilReady(fd, POLLOUT);
        continue;
      }
      posix::SetLastErrorFromErrno(errno);
      return false;
    }
    return true;
  }

  uint32_t GetLastError() override { return posix::LastError(); }

  bool CloseHandle(Handle handle) override {
    const int fd = static_cast<int>(handle);
    posix::ForgetStdFd(fd);
    // After close() the descriptor is gone even when it reports EINTR, so
    // it is never retried.
    if (close(fd) != 0) {
      posix::SetLastErrorFromErrno(errno);
      return false;
    }
    return true;
  }
};

}  // namespace

ConsoleServices& SystemConsole() {
  static PosixConsole console;
  return console;
}

}  // namespace nejvetsi::platform
