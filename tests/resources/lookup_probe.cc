// Prints, for each id on the command line, what the resource module gives:
// "id=text" with the text in UTF-8, or "id own" when the program's own text
// would stand. Then frees the resource module and looks the first id up
// again, which must find nothing: "after free: own".
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/code_page.h"
#include "runtime/resource_module.h"

namespace {

// The resource module hands over UTF-16; the test compares UTF-8 bytes, an
// unpaired surrogate as "?".
std::string ToUtf8(const std::u16string& text) {
  std::string out(nejvetsi::platform::kMaxBytesPerUtf16Unit * text.size(),
                  '\0');
  out.resize(nejvetsi::platform::WideToCodePage(
      nejvetsi::platform::kCodePageUtf8, text.data(), text.size(),
      reinterpret_cast<uint8_t*>(out.data()), out.size()));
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
