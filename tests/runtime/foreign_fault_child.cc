// A program on the run-time, started as the real one is (RunProgram), whose
// dialogue calls a shared object that faults inside its own lock, run by
// foreign_fault_test:
//
//   foreign_fault_child read_null|divide_by_zero|stack_overflow
//
// The dialogue's handler would take the library's lock again, as the real
// dialogue's error line once took the C library's conversion lock: had the
// fault become an exception, the child would wait for ever.
#include <cstring>

#include "process/process.h"
#include "process/startup.h"
#include "runtime/check_io.h"
#include "runtime/exception_classes.h"
#include "runtime/exception_handling.h"
#include "runtime/foreign_faults.h"
#include "textio/text_output.h"
#include "textio/text_stream.h"

namespace {

namespace runtime = nejvetsi::runtime;
namespace textio = nejvetsi::textio;

struct Case {
  const char* name;
  void (*fault)();
};
const Case kCases[] = {
    {"read_null", ForeignReadNull},
    {"divide_by_zero", ForeignDivideByZero},
    {"stack_overflow", ForeignStackOverflow},
};

void (*chosen_fault)() = nullptr;

void Dialogue() {
  runtime::TryExcept<runtime::Exception>(
      chosen_fault, [](const runtime::Exception& e) {
        ForeignTakeLock();
        textio::WriteText(textio::ConsoleOut, e.ClassName());
        textio::WriteText(textio::ConsoleOut, u": ");
        textio::WriteText(textio::ConsoleOut, e.Message());
        textio::EndLine(textio::ConsoleOut);
        runtime::CheckIo();
      });
  textio::WriteText(textio::ConsoleOut, u"after");
  textio::EndLine(textio::ConsoleOut);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 100;
  for (const Case& c : kCases) {
    if (std::strcmp(c.name, argv[1]) == 0) chosen_fault = c.fault;
  }
  if (chosen_fault == nullptr) return 101;
  nejvetsi::process::RunProgram(nejvetsi::process::kRunTimeSteps, Dialogue);
}
