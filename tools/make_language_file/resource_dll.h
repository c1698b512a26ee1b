// A resource-only DLL holding string tables: the file a language file is.
//
// A 32-bit Windows image (PE32, i386) with no code, no entry point and one
// section, .rsrc, laid out as the Windows loader maps it, so that
// LoadLibraryEx(LOAD_LIBRARY_AS_DATAFILE) and LoadString take it as they
// take the DLL a resource compiler and linker make. The same bytes come from
// the same tables on every host and every run: no time stamp, no checksum.
#ifndef NEJVETSI_TOOLS_MAKE_LANGUAGE_FILE_RESOURCE_DLL_H_
#define NEJVETSI_TOOLS_MAKE_LANGUAGE_FILE_RESOURCE_DLL_H_

#include <cstdint>
#include <vector>

#include "make_language_file/resource_script.h"

namespace nejvetsi::language_file {

// The DLL's bytes. Each table's strings go into blocks of 16 (block
// id / 16 + 1), one resource of type RT_STRING a block and language. Every
// string is at most 65535 UTF-16 units (ParseResourceScript sees to it).
std::vector<uint8_t> WriteResourceDll(const StringTables& tables);

}  // namespace nejvetsi::language_file

#endif  // NEJVETSI_TOOLS_MAKE_LANGUAGE_FILE_RESOURCE_DLL_H_
