#include "platform/posix/program_file.h"

#include <sys/auxv.h>
#include <unistd.h>

#include <climits>
#include <cstring>

namespace nejvetsi::platform::posix {
namespace {

// Static, not on the stack: the look-up runs at start-up, where the stack
// may be as small as a few kilobytes, and when a report is written after a
// stack overflow.
char program_file[PATH_MAX];

}  // namespace

std::string_view ProgramFile() {
  // /proc/self/exe names the file itself, with every link resolved. readlink
  // cuts a long name silently, but the system refuses to give this link a
  // name of PATH_MAX bytes or more: a filled buffer is never a whole name.
  const ssize_t length =
      readlink("/proc/self/exe", program_file, sizeof program_file);
  if (length > 0 && static_cast<size_t>(length) < sizeof program_file) {
    program_file[length] = '\0';
    return std::string_view(program_file, static_cast<size_t>(length));
  }
  // Without /proc (a chroot, a sandbox) the name the program was started by
  // stands in: the kernel puts it on the new stack at exec, so it is there
  // whatever is mounted. It may be relative to the folder the program started
  // in, which the program never leaves.
  const auto* started_as = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (started_as == nullptr) return {};
  const size_t started_length = std::strlen(started_as);
  if (started_length == 0 || started_length >= sizeof program_file) return {};
  std::memcpy(program_file, started_as, started_length + 1);
  return std::string_view(program_file, started_length);
}

}  // namespace nejvetsi::platform::posix
