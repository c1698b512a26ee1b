#include "runtime/exception_report_text.h"

#include "platform/module_info.h"
#include "runtime/message_texts.h"
#include "runtime/text_format.h"

namespace nejvetsi::runtime {
namespace {

// Where an address lies in no module, the program's first page is taken to
// start 0x1000 below it.
constexpr uintptr_t kNoModuleOffset = 0x1000;

// Kept off the stack, which may be nearly exhausted when a report is made
// (the report of a stack overflow). Reports are made one at a time, and a
// report that raises is never taken up again.
char16_t class_name[256];
platform::ModuleInfo module;

}  // namespace

void FormatExceptionReport(const TObject& object, uintptr_t address,
                           ExceptionReportText* report) {
  const std::string_view name_bytes = object.ClassType().name;
  size_t class_name_length = 0;
  for (char byte : name_bytes) {
    if (class_name_length == sizeof(class_name) / sizeof(char16_t)) break;
    class_name[class_name_length++] = static_cast<unsigned char>(byte);
  }

  module.allocation_base = 0;
  module.path_length = 0;
  uintptr_t relative = address - kNoModuleOffset;
  if (platform::FindModuleOfAddress(address, &module)) {
    relative = address - module.allocation_base;
  } else if (!platform::FindProgramModule(&module)) {
    module.path_length = 0;
  }
  const std::u16string_view module_name = platform::ModuleFileName(module);

  std::u16string_view message;
  if (object.InheritsFrom(Exception::kClass)) {
    message = static_cast<const Exception&>(object).Message();
  }
  const bool needs_point = !message.empty() && message.back() != u'.';

  report->length = FormatTextTo(
      LoadResStringView(kTextExceptionReport),
      {FormatArg::Text({class_name, class_name_length}),
       FormatArg::Text(module_name), FormatArg::Address(relative),
       FormatArg::Text(message), FormatArg::Text(needs_point ? u"." : u"")},
      report->text, kExceptionReportCapacity);
}

std::u16string FormatExceptionReport(const TObject& object, uintptr_t address) {
  ExceptionReportText report;
  FormatExceptionReport(object, address, &report);
  return std::u16string(report.view());
}

}  // namespace nejvetsi::runtime
