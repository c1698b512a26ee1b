#include "platform/module_info.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>

namespace nejvetsi::platform {
namespace {

// File names are bytes; they are taken as UTF-8, a byte that does not fit
// becoming U+FFFD.
size_t Utf8ToUtf16(const char* bytes, size_t count, char16_t* out,
                   size_t capacity) {
  size_t length = 0;
  auto put = [&](char16_t unit) {
    if (length < capacity) out[length++] = unit;
  };
  size_t i = 0;
  while (i < count) {
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    int extra = 0;
    uint32_t value = 0;
    if (lead < 0x80) {
      value = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      value = lead & 0x07;
    } else {
      put(u'\uFFFD');
      ++i;
      continue;
    }
    bool whole = i + extra < count;
    for (int k = 1; whole && k <= extra; ++k) {
      const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
      whole = (next & 0xC0) == 0x80;
      value = (value << 6) | (next & 0x3F);
    }
    constexpr uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (!whole || value < kSmallest[extra] || value > 0x10FFFF ||
        (value >= 0xD800 && value <= 0xDFFF)) {
      put(u'\uFFFD');
      ++i;
      continue;
    }
    i += static_cast<size_t>(extra) + 1;
    if (value >= 0x10000) {
      value -= 0x10000;
      put(static_cast<char16_t>(0xD800 + (value >> 10)));
      put(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
    } else {
      put(static_cast<char16_t>(value));
    }
  }
  return length;
}

// The program's own base; dladdr names the program by its argv[0], which
// need not be its file, so its path is taken from /proc instead.
uintptr_t ProgramBase() {
  Dl_info dl_info;
  if (dladdr(reinterpret_cast<void*>(&ProgramBase), &dl_info) == 0) return 0;
  return reinterpret_cast<uintptr_t>(dl_info.dli_fbase);
}

bool ProgramPath(ModuleInfo* info) {
  char path[kMaxModulePath];
  const ssize_t count = readlink("/proc/self/exe", path, sizeof(path));
  if (count <= 0) return false;
  info->path_length =
      Utf8ToUtf16(path, static_cast<size_t>(count), info->path, kMaxModulePath);
  return true;
}

}  // namespace

bool FindModuleOfAddress(uintptr_t address, ModuleInfo* info) {
  Dl_info dl_info;
  if (dladdr(reinterpret_cast<void*>(address), &dl_info) == 0) return false;
  info->allocation_base = reinterpret_cast<uintptr_t>(dl_info.dli_fbase);
  if (info->allocation_base == ProgramBase()) return ProgramPath(info);
  if (dl_info.dli_fname == nullptr || dl_info.dli_fname[0] == '\0') {
    return false;
  }
  info->path_length =
      Utf8ToUtf16(dl_info.dli_fname, std::strlen(dl_info.dli_fname), info->path,
                  kMaxModulePath);
  return true;
}

bool FindProgramModule(ModuleInfo* info) {
  info->allocation_base = ProgramBase();
  return ProgramPath(info);
}

}  // namespace nejvetsi::platform
