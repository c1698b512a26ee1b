#include "platform/module_info.h"

#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstring>

#include "platform/posix/program_file.h"

namespace nejvetsi::platform {
namespace {

// The UTF-16 form of the last path looked up. A byte becomes at most one
// unit, and a path is shorter than PATH_MAX bytes, so no path is ever cut.
// Static: a report may be written after a stack overflow.
char16_t module_path[PATH_MAX];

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

// The loaded object whose segments hold an address. The dynamic loader's
// list of objects is walked rather than asked with dladdr, which knows
// nothing of a statically linked program's own file.
struct ModuleSearch {
  uintptr_t address;
  bool found = false;
  bool is_program = false;
  uintptr_t base = 0;
  const char* name = nullptr;
};

int VisitObject(struct dl_phdr_info* object, size_t, void* data) {
  auto* search = static_cast<ModuleSearch*>(data);
  uintptr_t lowest = UINTPTR_MAX;
  bool holds = false;
  for (size_t i = 0; i < object->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = object->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    const uintptr_t start = object->dlpi_addr + segment.p_vaddr;
    if (start < lowest) lowest = start;
    if (search->address >= start && search->address - start < segment.p_memsz) {
      holds = true;
    }
  }
  if (!holds) return 0;
  search->found = true;
  // The first object is the program itself, whose name the loader leaves
  // empty.
  search->is_program =
      object->dlpi_name == nullptr || object->dlpi_name[0] == '\0';
  search->base = lowest & ~uintptr_t{static_cast<uintptr_t>(getpagesize()) - 1};
  search->name = object->dlpi_name;
  return 1;
}

// Fills info's path with the UTF-16 form of bytes; false for no path.
bool SetPath(std::string_view bytes, ModuleInfo* info) {
  if (bytes.empty() || bytes.size() > PATH_MAX) return false;
  info->path = module_path;
  info->path_length =
      Utf8ToUtf16(bytes.data(), bytes.size(), module_path, PATH_MAX);
  return true;
}

}  // namespace

bool FindModuleOfAddress(uintptr_t address, ModuleInfo* info) {
  ModuleSearch search{address};
  dl_iterate_phdr(VisitObject, &search);
  if (!search.found) return false;
  info->allocation_base = search.base;
  if (search.is_program) return FindProgramModule(info);
  return SetPath(search.name, info);
}

bool FindProgramModule(ModuleInfo* info) {
  return SetPath(posix::ProgramFile(), info);
}

}  // namespace nejvetsi::platform
