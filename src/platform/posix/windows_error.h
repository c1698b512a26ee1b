// The Windows error codes that stand for errno values, and the per-thread
// last error that GetLastError reports.
#ifndef NEJVETSI_PLATFORM_POSIX_WINDOWS_ERROR_H_
#define NEJVETSI_PLATFORM_POSIX_WINDOWS_ERROR_H_

#include <cstdint>

namespace nejvetsi::platform::posix {

// ERROR_GEN_FAILURE: the code for every errno without a closer match.
inline constexpr uint32_t kErrorGenFailure = 31;

// The Windows code for an errno value.
uint32_t WindowsErrorFromErrno(int error);

// Records the Windows code for error as this thread's last error.
void SetLastErrorFromErrno(int error);
uint32_t LastError();

}  // namespace nejvetsi::platform::posix

#endif  // NEJVETSI_PLATFORM_POSIX_WINDOWS_ERROR_H_
