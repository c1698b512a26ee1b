// The running program's own file, the one look-up that both the language
// files and the module of an address go by.
#ifndef NEJVETSI_PLATFORM_POSIX_PROGRAM_FILE_H_
#define NEJVETSI_PLATFORM_POSIX_PROGRAM_FILE_H_

#include <string_view>

namespace nejvetsi::platform::posix {

// The path of the program's file as it was at start-up, NUL-terminated, in
// static storage; empty when the system cannot tell. It is taken once, at
// the first call (StartPlatform makes it), so a file removed or replaced
// while the program runs changes nothing, and the kernel's " (deleted)" is
// never part of it. Never a cut path: one too long for PATH_MAX counts as
// none. It allocates nothing, and after the first call it makes no system
// call, so a report may use it from a fault's signal handler.
std::string_view ProgramFile();

}  // namespace nejvetsi::platform::posix

#endif  // NEJVETSI_PLATFORM_POSIX_PROGRAM_FILE_H_
