// The module (the program's file or a shared library) that holds an address,
// as VirtualQuery and GetModuleFileNameW tell it on Windows.
#ifndef NEJVETSI_PLATFORM_MODULE_INFO_H_
#define NEJVETSI_PLATFORM_MODULE_INFO_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nejvetsi::platform {

struct ModuleInfo {
  uintptr_t allocation_base = 0;  // where the module's mapping starts
  // The module's full file path in UTF-16. It lies in storage of the
  // platform layer's own, which the next look-up reuses: a caller takes what
  // it needs of it before it looks up another module. The path is never cut:
  // a path too long to hold counts as none.
  const char16_t* path = nullptr;
  size_t path_length = 0;
};

// The module whose allocation holds address, with its full file path. false
// when the address lies in no module or the system gives no file name for it.
// It allocates nothing, so it holds where the heap has run out.
bool FindModuleOfAddress(uintptr_t address, ModuleInfo* info);

// The running program's own module: only its path (and path_length) is
// filled, allocation_base is left as it was. false when the system gives no
// file name.
bool FindProgramModule(ModuleInfo* info);

// Whether c ends the folder part of a module path: '/' on POSIX; backslash
// or colon on Windows.
inline bool IsPathSeparator(char16_t c) {
#ifdef _WIN32
  return c == u'\\' || c == u':';
#else
  return c == u'/';
#endif
}

// The offset in path of the file name after the last separator.
inline size_t FileNameStart(const char16_t* path, size_t length) {
  size_t start = 0;
  for (size_t i = 0; i < length; ++i) {
    if (IsPathSeparator(path[i])) start = i + 1;
  }
  return start;
}

// The file name that ends module's path, without its folder.
inline std::u16string_view ModuleFileName(const ModuleInfo& module) {
  const size_t start = FileNameStart(module.path, module.path_length);
  return std::u16string_view(module.path + start, module.path_length - start);
}

}  // namespace nejvetsi::platform

#endif  // NEJVETSI_PLATFORM_MODULE_INFO_H_
