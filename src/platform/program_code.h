// Whether an instruction is the program's own: code of its executable file,
// not of a shared object, the vDSO or code made at run time.
//
// Only a fault in the program's own code can become an exception: the code
// is built to let one pass (-fnon-call-exceptions) and has the unwind tables
// a throw needs, and it holds no lock that its handler could want again. A
// shared object may be inside its own lock when it faults (the C library's
// conversion lock inside iconv_open, say), and passing an exception through
// it would leave the lock held for ever.
#ifndef NEJVETSI_PLATFORM_PROGRAM_CODE_H_
#define NEJVETSI_PLATFORM_PROGRAM_CODE_H_

#include <cstdint>

namespace nejvetsi::platform {

// Whether address lies in the program's own code: on POSIX the text of the
// executable as the linker laid it out (in the static program the C library
// linked into it too); on Windows the program's image. It reads two linker
// symbols and calls nothing, so it takes no lock: a fault handler may ask it
// whatever the faulting code held.
bool IsProgramCode(uintptr_t address);

}  // namespace nejvetsi::platform

#endif  // NEJVETSI_PLATFORM_PROGRAM_CODE_H_
