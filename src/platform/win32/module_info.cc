#include "platform/module_info.h"

#include "platform/win32/program_file.h"
#include "platform/win32/windows_api.h"

namespace nejvetsi::platform {
namespace {

// The path of the last module looked up, which ModuleInfo points into.
wchar_t module_path[win32::kMaxPathLength];

// The file name of module into info; false when the system gives none. A
// wchar_t is a UTF-16 unit on Windows, so the path is handed on in place.
bool FillPath(HMODULE module, ModuleInfo* info) {
  const std::wstring_view path = win32::ModuleFile(module, module_path);
  if (path.empty()) return false;
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  info->path = reinterpret_cast<const char16_t*>(path.data());
  info->path_length = path.size();
  return true;
}

}  // namespace

bool FindModuleOfAddress(uintptr_t address, ModuleInfo* info) {
  MEMORY_BASIC_INFORMATION memory;
  if (::VirtualQuery(reinterpret_cast<const void*>(address), &memory,
                     sizeof memory) == 0) {
    return false;
  }
  if (memory.State != MEM_COMMIT || memory.AllocationBase == nullptr) {
    return false;
  }
  // A module's handle is the start of the allocation it was mapped in.
  if (!FillPath(static_cast<HMODULE>(memory.AllocationBase), info)) {
    return false;
  }
  info->allocation_base = reinterpret_cast<uintptr_t>(memory.AllocationBase);
  return true;
}

bool FindProgramModule(ModuleInfo* info) {
  // With no module, GetModuleFileNameW names the program's own file.
  return FillPath(nullptr, info);
}

}  // namespace nejvetsi::platform
