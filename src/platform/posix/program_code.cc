#include "platform/program_code.h"

// The linker's own symbols for the executable's bounds, which GNU ld, gold
// and lld give every Linux executable: the start of its first mapping (the
// file header) and the end of its text, after .init, .plt, .text and .fini
// (gold and lld put the read-only data before the text, inside). Read
// data, not looked up: asking the loader (dladdr, dl_iterate_phdr) takes its
// lock, which a fault inside the loader itself holds. Hidden, so that each is
// reached relative to the code itself, not through the global offset table,
// and holds its run-time address in a position-independent program too
// (dynamic PIE, static-pie), as in a program at a fixed address (static).
extern "C" {
extern const char __executable_start[] __attribute__((visibility("hidden")));
extern const char etext[] __attribute__((visibility("hidden")));
}

namespace nejvetsi::platform {

bool IsProgramCode(uintptr_t address) {
  return address >= reinterpret_cast<uintptr_t>(__executable_start) &&
         address < reinterpret_cast<uintptr_t>(etext);
}

}  // namespace nejvetsi::platform
