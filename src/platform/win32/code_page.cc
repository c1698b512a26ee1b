#include "platform/code_page.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/windows_api.h"

namespace nejvetsi::platform {
namespace {

// No flags and no default character: a character the code page lacks becomes
// the system's own substitute (its best fit, else the code page's default).
int Convert(uint32_t code_page, const char16_t* text, size_t length,
            uint8_t* out, size_t capacity) {
  return ::WideCharToMultiByte(
      code_page, 0, reinterpret_cast<const wchar_t*>(text),
      static_cast<int>(length), reinterpret_cast<char*>(out),
      static_cast<int>(capacity), nullptr, nullptr);
}

}  // namespace

uint32_t AnsiCodePage() { return ::GetACP(); }
uint32_t OemCodePage() { return ::GetOEMCP(); }

size_t WideToCodePage(uint32_t code_page, const char16_t* text, size_t length,
                      uint8_t* out, size_t capacity) {
  if (length == 0 || capacity == 0) return 0;
  // The usual case: the whole text at once, as the system converts it.
  const int whole = Convert(code_page, text, length, out, capacity);
  if (whole > 0) return static_cast<size_t>(whole);
  if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return 0;

  // The bytes do not all fit. The system then writes an unspecified part, so
  // the text is converted again one character (a surrogate pair stays
  // together) at a time, and only characters whose bytes fit whole are kept.
  size_t written = 0;
  size_t index = 0;
  while (index < length) {
    const size_t units = CharacterUnitsAt(text, index, length);
    uint8_t bytes[16];
    const int count =
        Convert(code_page, text + index, units, bytes, sizeof bytes);
    if (count <= 0) break;
    if (static_cast<size_t>(count) > capacity - written) break;
    std::memcpy(out + written, bytes, static_cast<size_t>(count));
    written += static_cast<size_t>(count);
    index += units;
  }
  return written;
}

}  // namespace nejvetsi::platform
