// Prints, for each id on the command line, what the resource module gives:
// "id=text" with the text in UTF-8, or "id own" when the program's own text
// would stand. Then frees the resource module and looks the first id up
// again, which must find nothing: "after free: own".
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/resource_module.h"

namespace {

// UTF-16 to UTF-8, with an unpaired surrogate as "?". The resource module
// hands over UTF-16; the test compares bytes.
std::string ToUtf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() &&
        text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = '?';
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

void Print(const char* label, uint16_t id) {
  std::u16string text;
  if (nejvetsi::runtime::LookUpLanguageText(id, &text)) {
    std::printf("%s=%s\n", label, ToUtf8(text).c_str());
  } else {
    std::printf("%s own\n", label);
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    Print(argv[i], static_cast<uint16_t>(std::strtoul(argv[i], nullptr, 10)));
  }
  nejvetsi::runtime::FreeResourceModule();
  if (argc > 1) {
    Print("after free:",
          static_cast<uint16_t>(std::strtoul(argv[1], nullptr, 10)));
  }
  return 0;
}
