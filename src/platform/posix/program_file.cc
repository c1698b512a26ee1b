#include "platform/posix/program_file.h"

#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>

namespace nejvetsi::platform::posix {
namespace {

// Static, not on the stack: the look-up runs at start-up, where the stack
// may be as small as a few kilobytes.
char program_file[PATH_MAX];
size_t program_file_length = 0;
bool program_file_taken = false;

// What the kernel adds to the link's text once the file is no longer there
// under its name: removed, replaced, or never named (a memfd).
constexpr char kDeleted[] = " (deleted)";
constexpr size_t kDeletedLength = sizeof kDeleted - 1;

// The link's text less the kernel's mark, when it carries one: a file whose
// own name ends so is still found under the whole text.
size_t WithoutDeletedMark(size_t length) {
  if (length <= kDeletedLength ||
      std::memcmp(program_file + length - kDeletedLength, kDeleted,
                  kDeletedLength) != 0) {
    return length;
  }
  struct stat named;
  struct stat running;
  if (stat(program_file, &named) == 0 &&
      stat("/proc/self/exe", &running) == 0 && named.st_dev == running.st_dev &&
      named.st_ino == running.st_ino) {
    return length;
  }
  return length - kDeletedLength;
}

size_t TakeProgramFile() {
  // /proc/self/exe names the file itself, with every link resolved. readlink
  // cuts a long name silently, but the system refuses to give this link a
  // name of PATH_MAX bytes or more: a filled buffer is never a whole name.
  const ssize_t length =
      readlink("/proc/self/exe", program_file, sizeof program_file);
  if (length > 0 && static_cast<size_t>(length) < sizeof program_file) {
    program_file[length] = '\0';
    const size_t kept = WithoutDeletedMark(static_cast<size_t>(length));
    program_file[kept] = '\0';
    return kept;
  }
  // Without /proc (a chroot, a sandbox) the name the program was started by
  // stands in: the kernel puts it on the new stack at exec, so it is there
  // whatever is mounted. It may be relative to the folder the program started
  // in, which the program never leaves.
  const auto* started_as = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (started_as == nullptr) return 0;
  const size_t started_length = std::strlen(started_as);
  if (started_length == 0 || started_length >= sizeof program_file) return 0;
  std::memcpy(program_file, started_as, started_length + 1);
  return started_length;
}

}  // namespace

std::string_view ProgramFile() {
  if (!program_file_taken) {
    program_file_length = TakeProgramFile();
    program_file_taken = true;
  }
  return std::string_view(program_file, program_file_length);
}

}  // namespace nejvetsi::platform::posix
