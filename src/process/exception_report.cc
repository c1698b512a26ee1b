#include "process/exception_report.h"

#include "platform/code_page.h"
#include "platform/console_io.h"
#include "process/process_end.h"
#include "runtime/check_io.h"
#include "runtime/exception_report_text.h"
#include "runtime/std_handle_line.h"
#include "textio/text_output.h"
#include "textio/text_stream.h"

namespace nejvetsi::process {
namespace {

// The report's text and its bytes, 5 KB together, are kept off the stack,
// which may be nearly exhausted when the report runs (the report of a stack
// overflow). One report runs at a time: a report that raises is left for
// good before the next one begins.
runtime::ExceptionReportText report;
uint8_t
    bytes[runtime::kExceptionReportCapacity * platform::kMaxBytesPerUtf16Unit];

}  // namespace

void ShowExceptionReport(const runtime::TObject& object, uintptr_t address) {
  runtime::FormatExceptionReport(object, address, &report);

  // What the dialogue wrote comes before the report.
  textio::ForceFlush(textio::ConsoleOut);
  runtime::CheckIo();

  const size_t count =
      platform::WideToCodePage(platform::OemCodePage(), report.text,
                               report.length, bytes, sizeof(bytes));
  runtime::WriteStdHandleLine(platform::kStdErrorHandle, bytes,
                              static_cast<uint32_t>(count));
}

void ReportUnhandledException(runtime::TObject* object, uintptr_t address) {
  if (object != nullptr) ShowExceptionReport(*object, address);
  EndProcess(1);
}

}  // namespace nejvetsi::process
