#include "platform/program_code.h"

#include "platform/win32/windows_api.h"

// The image's own first byte, its DOS header, as the linker names it.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace nejvetsi::platform {

bool IsProgramCode(uintptr_t address) {
  const auto base = reinterpret_cast<uintptr_t>(&__ImageBase);
  const auto* headers =
      reinterpret_cast<const IMAGE_NT_HEADERS*>(base + __ImageBase.e_lfanew);
  return address >= base &&
         address - base < headers->OptionalHeader.SizeOfImage;
}

}  // namespace nejvetsi::platform
