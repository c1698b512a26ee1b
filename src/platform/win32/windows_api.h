// The Windows headers as this backend wants them: no min/max macros and the
// lean set of declarations. Every file of the backend includes this one in
// place of <windows.h>.
#ifndef NEJVETSI_PLATFORM_WIN32_WINDOWS_API_H_
#define NEJVETSI_PLATFORM_WIN32_WINDOWS_API_H_

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/console_io.h"

namespace nejvetsi::platform::win32 {

inline HANDLE ToNative(Handle handle) {
  return reinterpret_cast<HANDLE>(handle);
}
inline Handle FromNative(HANDLE handle) {
  return reinterpret_cast<Handle>(handle);
}

}  // namespace nejvetsi::platform::win32

#endif  // NEJVETSI_PLATFORM_WIN32_WINDOWS_API_H_
