// Code pages: the system's ANSI and OEM code pages and the conversion of
// UTF-16 text into bytes of one of them (GetACP, GetOEMCP,
// WideCharToMultiByte with no flags and no default character).
#ifndef NEJVETSI_PLATFORM_CODE_PAGE_H_
#define NEJVETSI_PLATFORM_CODE_PAGE_H_

#include <cstddef>
#include <cstdint>

namespace nejvetsi::platform {

inline constexpr uint32_t kCodePageUtf8 = 65001;
inline constexpr uint32_t kCodePageAscii = 20127;

uint32_t AnsiCodePage();
uint32_t OemCodePage();

// Converts length UTF-16 units of text into bytes of code_page, writing at
// most capacity bytes to out, and returns the number of bytes written. A
// character the code page lacks becomes the system's substitute for it: "?"
// on POSIX; on Windows its best fit ("c" for "č" in 1252) or its default
// character, and U+FFFD for an unpaired surrogate in UTF-8. The whole
// text is converted when capacity is at least kMaxBytesPerUtf16Unit * length.
size_t WideToCodePage(uint32_t code_page, const char16_t* text, size_t length,
                      uint8_t* out, size_t capacity);
inline constexpr size_t kMaxBytesPerUtf16Unit = 3;

inline bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit < 0xDC00;
}
inline bool IsLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit < 0xE000;
}

// The UTF-16 units of the character at text[i] among length units: 2 for a
// whole surrogate pair, else 1 (a lone surrogate counts as one character).
inline size_t CharacterUnitsAt(const char16_t* text, size_t i, size_t length) {
  const bool pair =
      IsHighSurrogate(text[i]) && i + 1 < length && IsLowSurrogate(text[i + 1]);
  return pair ? 2 : 1;
}

}  // namespace nejvetsi::platform

#endif  // NEJVETSI_PLATFORM_CODE_PAGE_H_
