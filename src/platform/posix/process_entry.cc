#include "platform/process_entry.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>

#include "platform/posix/program_file.h"
#include "platform/posix/start_environment.h"
#include "platform/posix/std_handles.h"

namespace nejvetsi::platform {
namespace {

enum class FdState : unsigned char { kUnknown, kOpen, kMissing };

// Indexed by fd. kUnknown until StartPlatform has looked.
FdState std_fd_state[3] = {FdState::kUnknown, FdState::kUnknown,
                           FdState::kUnknown};

bool FdOpenNow(int fd) { return fcntl(fd, F_GETFD) != -1; }

// Which of the three standard descriptors are open: one poll of all three,
// which asks for no event and waits for none, marks one that is not open
// POLLNVAL. Should the poll itself fail (a descriptor limit below three, a
// signal), each is asked by itself; it is not tried again.
void NoteStdFds() {
  pollfd fds[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  const int ready = poll(fds, 3, 0);
  for (int fd = 0; fd < 3; ++fd) {
    const bool open =
        ready >= 0 ? (fds[fd].revents & POLLNVAL) == 0 : FdOpenNow(fd);
    std_fd_state[fd] = open ? FdState::kOpen : FdState::kMissing;
  }
}

}  // namespace

void StartPlatform() {
  NoteStdFds();
  posix::NoteStartVariables();
  // A gone reader must come back from write() as EPIPE, and a write beyond
  // the file-size limit as EFBIG, which the streams report like any other
  // failed write; by default each signal would end the process.
  // sigaction itself, not signal(), which adds a mask and flags that an
  // ignored signal never uses: this runs at every start.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);
  // The program's file by the name it has now, before anything could remove
  // or replace it.
  posix::ProgramFile();
}

namespace posix {

bool StdFdAvailable(int fd) {
  if (fd < 0 || fd > 2) return false;
  switch (std_fd_state[fd]) {
    case FdState::kOpen:
      return true;
    case FdState::kMissing:
      return false;
    case FdState::kUnknown:
      break;
  }
  return FdOpenNow(fd);
}

void ForgetStdFd(int fd) {
  if (fd >= 0 && fd <= 2) std_fd_state[fd] = FdState::kMissing;
}

}  // namespace posix
}  // namespace nejvetsi::platform
