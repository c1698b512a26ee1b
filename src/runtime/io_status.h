// IoStatus: the pending I/O code of this thread, 0 when none is pending.
//
// Every stream failure overwrites it with its own code; only the making of the
// I/O exception sets it back to 0.
#ifndef NEJVETSI_RUNTIME_IO_STATUS_H_
#define NEJVETSI_RUNTIME_IO_STATUS_H_

#include <cstdint>

namespace nejvetsi::runtime {

// Codes the run-time itself sets; others are the system's own error codes.
inline constexpr int32_t kIoFileNotOpen = 103;
inline constexpr int32_t kIoNotOpenForInput = 104;
inline constexpr int32_t kIoNotOpenForOutput = 105;
inline constexpr int32_t kIoInvalidNumericInput = 106;

// constinit: users know it needs no dynamic initialisation, so an access is a
// plain thread-local load, with no call of a weak initialisation function
// (whose check, after the linker rewrites the access, the sanitizer build
// misreads as a null pointer).
extern constinit thread_local int32_t IoStatus;

}  // namespace nejvetsi::runtime

#endif  // NEJVETSI_RUNTIME_IO_STATUS_H_
