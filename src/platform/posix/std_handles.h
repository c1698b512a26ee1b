// Which of the standard file descriptors 0, 1 and 2 the process may use.
#ifndef NEJVETSI_PLATFORM_POSIX_STD_HANDLES_H_
#define NEJVETSI_PLATFORM_POSIX_STD_HANDLES_H_

namespace nejvetsi::platform::posix {

// Whether fd (0, 1 or 2) stands for a standard handle: open at the program's
// entry and not closed by the program since; before StartPlatform, whether it
// is open now.
bool StdFdAvailable(int fd);

// The program has closed fd: it no longer stands for a standard handle, so a
// file opened later under its number is never taken for one.
void ForgetStdFd(int fd);

}  // namespace nejvetsi::platform::posix

#endif  // NEJVETSI_PLATFORM_POSIX_STD_HANDLES_H_
