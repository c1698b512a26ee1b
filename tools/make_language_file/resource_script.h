// The string tables of a resource script, as a translator writes one for a
// language file:
//
//     #pragma code_page(65001)
//     LANGUAGE 0x05, 0x01
//     STRINGTABLE
//     BEGIN
//       65527 "Neplatný číselný vstup"
//     END
//
// The part of the resource-script language that string tables use, with the
// meaning the resource compilers give it: comments, `#pragma code_page`,
// LANGUAGE before or inside a STRINGTABLE, its memory options, BEGIN/END or
// braces, decimal or hexadecimal ids with an optional comma, narrow and L""
// strings (adjacent ones joined), `""` for a quote and the C escapes. Anything
// else, the C preprocessor included, is an error: the script is read, not
// preprocessed.
#ifndef NEJVETSI_TOOLS_MAKE_LANGUAGE_FILE_RESOURCE_SCRIPT_H_
#define NEJVETSI_TOOLS_MAKE_LANGUAGE_FILE_RESOURCE_SCRIPT_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace nejvetsi::language_file {

// Windows language id: primary language in the low 10 bits, sublanguage
// above (LANGUAGE 0x05, 0x01 is 0x405, Czech).
using LanguageId = uint16_t;

// The strings of a script, by language, then by id.
using StringTables = std::map<LanguageId, std::map<uint16_t, std::u16string>>;

struct ParseResult {
  StringTables tables;
  std::string error;  // "" when the script was read; else "LINE: what"
};

// Reads script, the bytes of a resource script. Narrow strings and the text
// of L"" strings are UTF-8 after `#pragma code_page(65001)` and must be ASCII
// before it, as no other code page is known here.
ParseResult ParseResourceScript(std::string_view script);

}  // namespace nejvetsi::language_file

#endif  // NEJVETSI_TOOLS_MAKE_LANGUAGE_FILE_RESOURCE_SCRIPT_H_
