#include "process/shutdown.h"

#include <cstdint>
#include <exception>
#include <utility>

#include "platform/console_io.h"
#include "platform/process_exit.h"
#include "process/process_steps.h"
#include "process/top_level_handler.h"
#include "runtime/current_exception.h"
#include "runtime/exception_classes.h"
#include "runtime/resource_module.h"
#include "runtime/run_error_report.h"
#include "runtime/std_handle_line.h"
#include "textio/text_stream.h"

namespace nejvetsi::process {
namespace {

// The report goes straight to the standard output handle; what the dialogue
// left waiting in ConsoleOut is handed over first so that it comes before.
// Nothing looks at the results of these writes.
void WriteRunErrorReport() {
  char line[runtime::kRunErrorReportLength];
  runtime::FormatRunErrorReport(ExitCode, ErrorAddress, line);
  if (ConsoleFlag == 0) return;  // a message box; this program never asks one
  textio::ForceFlush(textio::ConsoleOut);
  runtime::WriteStdHandleLine(platform::kStdOutputHandle,
                              reinterpret_cast<const uint8_t*>(line),
                              sizeof line);
}

}  // namespace

uint8_t ConsoleFlag = 0;
int32_t ExitCode = 0;
uintptr_t ErrorAddress = 0;

void EndWithRunError(int32_t code, uintptr_t address) {
  ErrorAddress = address;
  EndProcess(code);
}

void EndProcess(int32_t code) {
  ExitCode = code;
  if (ErrorAddress != 0) {
    WriteRunErrorReport();
    ErrorAddress = 0;
  }
  runtime::FreeObject(runtime::LeaveCurrentException());
  std::exception_ptr failure;
  try {
    FinishBegunSteps();
  } catch (...) {
    failure = std::current_exception();
  }
  // The hooks are gone by now, so this ends in the fallback (217), which
  // enters shut-down again with nothing left to finish. Outside the catch,
  // so that the C++ exception is freed on the way.
  if (failure) HandleEscapedException(std::move(failure));
  runtime::FreeResourceModule();
  if (!platform::kExitRunsNoCode) RemoveTopLevelHandler();
  platform::ExitProcess(static_cast<uint32_t>(ExitCode));
}

}  // namespace nejvetsi::process
