// The console services over POSIX file descriptors.
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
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
//
// poll() is not always to be trusted: it fails outright when the process may
// hold no descriptor at all (EINVAL under a descriptor limit of 0), it may
// report ready while the call still would block, and it may be interrupted
// on every call. Either way the wait falls back to sleeping, longer each
// time up to a tenth of a second, so that waiting never spins; a real
// readiness is then seen within that time.
class ReadinessWait {
 public:
  void Wait(int fd, short events) {
    if (poll_trusted_) {
      pollfd entry{fd, events, 0};
      const int ready = poll(&entry, 1, -1);
      // The first report of readiness is believed; a second one in a row
      // that the call then contradicts is not. An interrupted wait counts
      // as such a report: the call is tried again at once, since the
      // readiness may have come meanwhile, and a poll() interrupted again
      // and again soon gives way to the sleeps.
      const bool reported = ready > 0 || (ready == -1 && errno == EINTR);
      if (reported && ++ready_reports_ < 2) return;
      poll_trusted_ = false;
    }
    Sleep();
  }

  // The call made progress: poll() gets its trust back.
  void Reset() {
    poll_trusted_ = true;
    ready_reports_ = 0;
    sleep_ns_ = kFirstSleepNs;
  }

 private:
  static constexpr long kFirstSleepNs = 1000 * 1000;        // 1 ms
  static constexpr long kLongestSleepNs = 100 * 1000 * 1000;  // 100 ms

  void Sleep() {
    timespec pause{0, sleep_ns_};
    // An interrupted sleep has waited less, which only costs a retry.
    nanosleep(&pause, nullptr);
    sleep_ns_ = sleep_ns_ * 2 > kLongestSleepNs ? kLongestSleepNs
                                                 : sleep_ns_ * 2;
  }

  bool poll_trusted_ = true;
  int ready_reports_ = 0;
  long sleep_ns_ = kFirstSleepNs;
};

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
    ReadinessWait wait;
    for (;;) {
      const ssize_t got = read(fd, buffer, size);
      if (got >= 0) {
        *bytes_read = static_cast<uint32_t>(got);
        return true;
      }
      if (errno == EINTR) continue;
      if (WouldBlock(errno)) {
        wait.Wait(fd, POLLIN);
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
    ReadinessWait wait;
    while (done < size) {
      const ssize_t put = write(fd, data + done, size - done);
      if (put > 0) {
        done += static_cast<uint32_t>(put);
        *bytes_written = done;
        wait.Reset();
        continue;
      }
      if (put == 0) {
        // No progress and no error: retrying could spin for ever.
        posix::SetLastErrorFromErrno(EIO);
        return false;
      }
      if (errno == EINTR) continue;
      if (WouldBlock(errno)) {
        wait.Wait(fd, POLLOUT);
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

// Constant-initialised, not made at its first use: the end of a fault in a
// shared object writes through it from the signal handler, where the guard
// and the exit-time registration of a first use could wait on a lock that
// the faulting code holds.
constinit PosixConsole system_console;

}  // namespace

ConsoleServices& SystemConsole() { return system_console; }

}  // namespace nejvetsi::platform
