#include "process/startup.h"

#include <cstdint>
#include <cstdlib>

#include "platform/code_page.h"
#include "platform/keyboard.h"
#include "process/exception_setup.h"
#include "runtime/fpu.h"
#include "runtime/return_address.h"
#include "runtime/run_errors.h"
#include "textio/text_stream.h"

namespace nejvetsi::process {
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
      runtime::DefaultControlWord = static_cast<uint16_t>(
          (runtime::DefaultControlWord & ~runtime::kAllConditions) |
          (*mask & runtime::kAllConditions));
    }
  }
  runtime::ResetFpu();
}

// Every raise needs a block for the C++ exception, which the C++ run-time
// takes from its own reserve only when it got one as the process began. A
// start with no memory to be had ends here, as run-time error 1 while no
// hook is installed yet, where the dialogue would later end in a raise that
// cannot be made (std::terminate). The start-up allocates nothing else.
void CheckMemoryForRaising() {
  // Volatile, so that the block is really asked for: an allocation that is
  // freed unused may otherwise be left out, its failure with it.
  void* volatile block = std::malloc(1);
  if (block == nullptr) {
    runtime::RaiseRunError(runtime::kRunErrorOutOfMemory,
                           NEJVETSI_RETURN_ADDRESS());
  }
  std::free(block);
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
  runtime::LoadRunErrorMessages();
  CheckMemoryForRaising();
  InitExceptions();
}

void FinishUtilitiesStep() { DoneExceptions(); }

}  // namespace nejvetsi::process
