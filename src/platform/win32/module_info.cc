#include "platform/module_info.h"

#include <algorithm>

#include "platform/win32/windows_api.h"

namespace nejvetsi::platform {
namespace {

// The file name of module into info; false when the system gives none.
bool FillPath(HMODULE module, ModuleInfo* info) {
  // One unit more than the path may hold: a longer name is then cut to
  // exactly kMaxModulePath units, whether or not the system ended it.
  wchar_t path[kMaxModulePath + 1];
  const DWORD length = ::GetModuleFileNameW(module, path, kMaxModulePath + 1);
  if (length == 0) return false;
  info->path_length = std::min<size_t>(length, kMaxModulePath);
  for (size_t i = 0; i < info->path_length; ++i) {
    info->path[i] = static_cast<char16_t>(path[i]);
  }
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
