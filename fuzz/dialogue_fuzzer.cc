// The dialogue over arbitrary input bytes, on the fake console with
// standard output on a pipe: it must end, and the output must be the prompt
// followed by the result line or by one error line, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dialogue/dialogue.h"
#include "process/exception_setup.h"
#include "process/startup.h"
#include "runtime/exception_classes.h"
#include "runtime/fpu.h"
#include "runtime/run_errors.h"
#include "support/fake_console.h"

namespace {

using nejvetsi::test_support::FakeConsole;
using nejvetsi::test_support::ScopedFakeConsole;
namespace process = nejvetsi::process;
namespace runtime = nejvetsi::runtime;

bool IsOneLine(std::string_view text) {
  return text.size() >= 2 && text.substr(text.size() - 2) == "\r\n" &&
         text.find('\n') == text.size() - 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    runtime::LoadRunErrorMessages();
    process::InitExceptions();
    return true;
  }();
  (void)started;
  nejvetsi::runtime::ResetFpu();

  FakeConsole console;
  console.SetAllFileTypes(nejvetsi::platform::FileType::kPipe);
  ScopedFakeConsole installed(console);
  // Fed in pieces of up to 128 bytes, as a pipe might deliver them.
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (size_t at = 0; at < input.size(); at += 128) {
    console.QueueInput(input.substr(at, 128));
  }

  bool escaped = false;
  try {
    nejvetsi::dialogue::RunDialogue();
  } catch (const runtime::RaisedException& raised) {
    // Only the handler's own check can let an exception out: a code left
    // pending from before another exception.
    escaped = true;
    runtime::FreeObject(raised.object);
  }
  process::FinishCoreStep();

  const std::string output = console.Output();
  constexpr std::string_view kPrompt = "Zadej 2 cisla: ";
  if (!output.starts_with(kPrompt)) std::abort();
  const std::string_view line = std::string_view(output).substr(kPrompt.size());
  if (!IsOneLine(line)) std::abort();
  const bool result_line = line.starts_with("Nejvetsi z cisel ");
  const bool error_line =
      line.starts_with("EInOutError: ") || line.starts_with("EOverflow: ");
  if (result_line == error_line) std::abort();
  if (escaped && !line.starts_with("EOverflow: ")) std::abort();
  return 0;
}
