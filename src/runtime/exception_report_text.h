// The text of the report on an exception that escaped every handler.
#ifndef NEJVETSI_RUNTIME_EXCEPTION_REPORT_TEXT_H_
#define NEJVETSI_RUNTIME_EXCEPTION_REPORT_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/exception_classes.h"

namespace nejvetsi::runtime {

// The report is built in a fixed buffer and cut there.
inline constexpr size_t kExceptionReportCapacity = 1024;

struct ExceptionReportText {
  char16_t text[kExceptionReportCapacity];
  size_t length = 0;
  std::u16string_view view() const { return {text, length}; }
};

// "Exception <class> in module <module> at <address>." CR LF
// "<message><point>" CR LF, where <module> is the file name of the module
// holding address and <address> is relative to that module's allocation
// start; an address in no module counts as the program's own, at 0x1000
// below it. <point> is "." when the message is not empty and does not end in
// one already.
void FormatExceptionReport(const TObject& object, uintptr_t address,
                           ExceptionReportText* report);
std::u16string FormatExceptionReport(const TObject& object, uintptr_t address);

}  // namespace nejvetsi::runtime

#endif  // NEJVETSI_RUNTIME_EXCEPTION_REPORT_TEXT_H_
