// The running program's own file, the one look-up that both the language
// files and the module of an address go by.
#ifndef NEJVETSI_PLATFORM_POSIX_PROGRAM_FILE_H_
#define NEJVETSI_PLATFORM_POSIX_PROGRAM_FILE_H_

#include <string_view>

namespace nejvetsi::platform::posix {

// The path of the program's file, NUL-terminated, in static storage that
// the next call fills again with the same path; empty when the system
// cannot tell. Never a cut path: one too long for PATH_MAX counts as none.
// It allocates nothing.
std::string_view ProgramFile();

}  // namespace nejvetsi::platform::posix

#endif  // NEJVETSI_PLATFORM_POSIX_PROGRAM_FILE_H_
