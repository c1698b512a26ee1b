// The report of an exception that escaped every handler, and what the
// UnhandledHook (process_end.h) is: the report and the end.
#ifndef NEJVETSI_PROCESS_EXCEPTION_REPORT_H_
#define NEJVETSI_PROCESS_EXCEPTION_REPORT_H_

#include <cstdint>

#include "runtime/exception_classes.h"

namespace nejvetsi::process {

// Hands what waits in ConsoleOut to the system and checks it (a failure
// raises the new I/O exception instead), then writes the report
// (FormatExceptionReport) in the OEM code page to the standard error handle,
// followed by CR LF. The writes' results are not looked at.
void ShowExceptionReport(const runtime::TObject& object, uintptr_t address);

// The UnhandledHook: ShowExceptionReport, then EndProcess(1). When the
// report's flush fails, the new I/O exception leaves this instead, and the
// top-level handler reports that one in its turn.
[[noreturn]] void ReportUnhandledException(runtime::TObject* object,
                                           uintptr_t address);

}  // namespace nejvetsi::process

#endif  // NEJVETSI_PROCESS_EXCEPTION_REPORT_H_
