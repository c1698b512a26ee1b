// Code pages on POSIX: the character set of the LC_CTYPE locale stands for
// the ANSI code page. UTF-8 is converted here, the single-byte code pages by
// the program's own tables: never by iconv, which in a statically linked
// program loads the host's modules, and with them a second C library.
#include "platform/code_page.h"

#include <langinfo.h>
#include <locale.h>

#include <string_view>

#include "platform/posix/ascii_narrowing.h"
#include "platform/posix/charset_name.h"
#include "platform/posix/locale_name.h"
#include "platform/posix/single_byte_code_page.h"

namespace nejvetsi::platform {
namespace {

constexpr uint8_t kSubstitute = '?';

size_t ToUtf8(const char16_t* text, size_t length, uint8_t* out,
              size_t capacity) {
  size_t written = 0;
  size_t i = 0;
  while (i < length) {
    const char16_t unit = text[i];
    uint8_t bytes[4];
    size_t count;
    size_t units = 1;
    if (unit < 0x80) {
      bytes[0] = static_cast<uint8_t>(unit);
      count = 1;
    } else if (unit < 0x800) {
      bytes[0] = static_cast<uint8_t>(0xC0 | (unit >> 6));
      bytes[1] = static_cast<uint8_t>(0x80 | (unit & 0x3F));
      count = 2;
    } else if (CharacterUnitsAt(text, i, length) == 2) {
      const uint32_t code_point =
          0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) +
          (static_cast<uint32_t>(text[i + 1]) - 0xDC00);
      bytes[0] = static_cast<uint8_t>(0xF0 | (code_point >> 18));
      bytes[1] = static_cast<uint8_t>(0x80 | ((code_point >> 12) & 0x3F));
      bytes[2] = static_cast<uint8_t>(0x80 | ((code_point >> 6) & 0x3F));
      bytes[3] = static_cast<uint8_t>(0x80 | (code_point & 0x3F));
      count = 4;
      units = 2;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      // A lone surrogate: a character the code page lacks.
      bytes[0] = kSubstitute;
      count = 1;
    } else {
      bytes[0] = static_cast<uint8_t>(0xE0 | (unit >> 12));
      bytes[1] = static_cast<uint8_t>(0x80 | ((unit >> 6) & 0x3F));
      bytes[2] = static_cast<uint8_t>(0x80 | (unit & 0x3F));
      count = 3;
    }
    if (capacity - written < count) break;
    for (size_t k = 0; k < count; ++k) out[written++] = bytes[k];
    i += units;
  }
  return written;
}

// The character set named in a locale name such as cs_CZ.UTF-8 or
// de_DE.ISO-8859-1@euro; empty when the name gives none.
std::string_view NamedCharset(std::string_view locale_name) {
  // Loops of their own: the library's search costs more on names this short.
  size_t dot = 0;
  while (dot < locale_name.size() && locale_name[dot] != '.') ++dot;
  if (dot == locale_name.size()) return {};
  size_t end = dot + 1;
  while (end < locale_name.size() && locale_name[end] != '@') ++end;
  return locale_name.substr(dot + 1, end - dot - 1);
}

uint32_t LocaleCodePage() {
  // The C locale's set is ASCII. A name that says its set gives that set
  // without the locale's data, which costs more than the whole dialogue:
  // where the locale is on this machine its data has that set (the C library
  // refuses a locale whose data says otherwise), and where it is not, the
  // name is the one word the user has given on the matter.
  const std::string_view name =
      posix::LocaleNameOf(posix::LocaleCategory::kCtype);
  if (name == "C" || name == "POSIX") return kCodePageAscii;
  const std::string_view charset = NamedCharset(name);
  if (!charset.empty()) return posix::CodePageFromCharsetName(charset);

  // Any other name (cs_CZ, an alias) has the set of the locale that
  // setlocale(LC_CTYPE, "") would select, from LOCPATH or the system's
  // locales, asked for without changing the process's own locale; a locale
  // not on this machine leaves the C locale, as `locale charmap` tells.
  const locale_t locale =
      newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return kCodePageAscii;
  // In a statically linked program nl_langinfo_l answers with the C locale's
  // set whatever the locale; nl_langinfo in a thread that uses the locale
  // answers with the locale's own, linked either way.
  const locale_t previous = uselocale(locale);
  const uint32_t code_page =
      posix::CodePageFromCharsetName(nl_langinfo(CODESET));
  uselocale(previous);
  freelocale(locale);
  return code_page;
}

}  // namespace

uint32_t AnsiCodePage() {
  // Found at the first call and kept, under a plain test rather than a
  // guarded static: the program runs on one thread, and a second finding
  // would find the same.
  static uint32_t code_page = 0;
  static bool found = false;
  if (!found) {
    code_page = LocaleCodePage();
    found = true;
  }
  return code_page;
}

uint32_t OemCodePage() { return AnsiCodePage(); }

namespace {

// The whole conversion of a text whose first `ascii` units, all ASCII, are
// converted already: the rest from there, and the bytes of all of it as the
// answer. Kept out of line, and reached by a jump, so that the usual call,
// all ASCII, saves and restores nothing it does not use.
[[gnu::noinline]] size_t ConvertGenerally(uint32_t code_page,
                                          const char16_t* text, size_t length,
                                          uint8_t* out, size_t capacity,
                                          size_t ascii) {
  text += ascii;
  length -= ascii;
  out += ascii;
  capacity -= ascii;
  if (code_page == kCodePageUtf8) {
    return ascii + ToUtf8(text, length, out, capacity);
  }
  return ascii + posix::ToSingleByte(posix::SingleByteEncoderOf(code_page),
                                     text, length, out, capacity);
}

}  // namespace

size_t WideToCodePage(uint32_t code_page, const char16_t* text, size_t length,
                      uint8_t* out, size_t capacity) {
  const size_t ascii =
      posix::NarrowAsciiStart(text, length < capacity ? length : capacity, out);
  if (ascii == length || ascii == capacity) return ascii;
  // The rest: from the first character that is not ASCII, with room left.
  // An ASCII unit is never half of a surrogate pair.
  return ConvertGenerally(code_page, text, length, out, capacity, ascii);
}

}  // namespace nejvetsi::platform
