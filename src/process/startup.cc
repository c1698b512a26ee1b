#include "process/startup.h"

#include <cstdint>

#include "platform/code_page.h"
#include "platform/keyboard.h"
#include "process/exception_setup.h"
#include "runtime/run_errors.h"
#include "textio/fpu.h"
#include "textio/text_stream.h"

namespace nejvetsi::runtime {
namespace {

// The legacy machine kind: keyboard type 7 with a subtype whose high byte is
// 0x0D or 0x04. Only there may a machine-wide setting replace the masks.
bool IsLegacyKeyboard(const platform::KeyboardType& keyboard) {
  const int32_t high_byte = keyboard.subtype & 0xFF00;
  return keyboard.type == 7 && (high_byte == 0x0D00 || high_byte == 0x0400);
}

void LoadFloatingPointSettings() {
  if (IsLegacyKeyboard(platform::GetKeyboardTypeInfo())) {
    if (const auto mask = platform::ReadFpuMaskValue()) {
      textio::DefaultControlWord = static_cast<uint16_t>(
          (textio::DefaultControlWord & ~textio::kAllConditions) |
          (*mask & textio::kAllConditions));
    }
  }
  textio::ResetFpu();
}

}  // namespace

void StartCoreStep() {
  // The memory manager needs no preparing, and no command-line argument is
  // used.
  LoadFloatingPointSettings();
  textio::MarkConsoleStreamsClosed();
  textio::TextCodePage = platform::AnsiCodePage();
}

void FinishCoreStep() {
  // Failures only set IoStatus, which nothing looks at any more; ConsoleErr,
  // never opened, sets 103 the same silent way.
  textio::CloseText(textio::ConsoleIn);
  textio::CloseText(textio::ConsoleOut);
  textio::CloseText(textio::ConsoleErr);
}

void StartUtilitiesStep() {
  LoadRunErrorMessages();
  InitExceptions();
}

void FinishUtilitiesStep() { DoneExceptions(); }

}  // namespace nejvetsi::runtime
