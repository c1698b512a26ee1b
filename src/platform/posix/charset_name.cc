#include "platform/posix/charset_name.h"

#include "platform/ascii.h"
#include "platform/code_page.h"

namespace nejvetsi::platform::posix {
namespace {

struct NamedCodePage {
  std::string_view name;  // upper case, without '-' and '_'
  uint32_t code_page;
};

// Each name must be spelled as the look-up folds it, or it can never match: ANSI_X3.4-1968 loses
// its underscore and dash but keeps its dot. Part 12 has no entry, so ISO-8859-12 gives ASCII.
constexpr NamedCodePage kNamedCodePages[] = {
    {"UTF8", kCodePageUtf8},
    {"ASCII", kCodePageAscii},
    {"USASCII", kCodePageAscii},
    {"ANSIX3.41968", kCodePageAscii},
    {"ISO88591", 28591},
    {"ISO88592", 28592},
    {"ISO88593", 28593},
    {"ISO88594", 28594},
    {"ISO88595", 28595},
    {"ISO88596", 28596},
    {"ISO88597", 28597},
    {"ISO88598", 28598},
    {"ISO88599", 28599},
    {"ISO885910", 28600},
    {"ISO885911", 28601},
    {"ISO885913", 28603},
    {"ISO885914", 28604},
    {"ISO885915", 28605},
    {"ISO885916", 28606},
    {"CP1250", 1250},
    {"CP1251", 1251},
    {"CP1252", 1252},
    {"CP1253", 1253},
    {"CP1254", 1254},
    {"CP1255", 1255},
    {"CP1256", 1256},
    {"CP1257", 1257},
    {"CP1258", 1258},
    {"WINDOWS1250", 1250},
    {"WINDOWS1251", 1251},
    {"WINDOWS1252", 1252},
    {"WINDOWS1253", 1253},
    {"WINDOWS1254", 1254},
    {"WINDOWS1255", 1255},
    {"WINDOWS1256", 1256},
    {"WINDOWS1257", 1257},
    {"WINDOWS1258", 1258},
};

// Longer than any name in the table: a longer name matches none.
constexpr size_t kMaxNormalizedName = 16;

// The usual spellings of UTF-8's name, "UTF-8", "utf8" and the like, which
// the table would also find, told at once: they are what nearly every
// locale's name says.
bool IsUsualUtf8Name(std::string_view name) {
  const size_t size = name.size();
  if (size == 5 ? name[3] != '-' && name[3] != '_' : size != 4) return false;
  // An ASCII letter with bit 5 set is its lower case; no other byte gives
  // these letters so.
  return (name[0] | 0x20) == 'u' && (name[1] | 0x20) == 't' &&
         (name[2] | 0x20) == 'f' && name[size - 1] == '8';
}

}  // namespace

uint32_t CodePageFromCharsetName(std::string_view name) {
  if (IsUsualUtf8Name(name)) return kCodePageUtf8;
  char normalized[kMaxNormalizedName];
  size_t length = 0;
  for (char c : name) {
    if (c == '-' || c == '_') continue;
    if (length == kMaxNormalizedName) return kCodePageAscii;
    normalized[length++] = AsciiToUpper(c);
  }
  const std::string_view key(normalized, length);
  for (const NamedCodePage& entry : kNamedCodePages) {
    if (entry.name == key) return entry.code_page;
  }
  return kCodePageAscii;
}

}  // namespace nejvetsi::platform::posix
