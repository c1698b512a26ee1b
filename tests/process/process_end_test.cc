// The top-level handler when the report itself raises: each new exception is
// reported in its place, a few in turn, but a report that raises every time
// ends the process with a run-time error instead of going round for ever.
#include "process/process_end.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdint>
#include <exception>

#include "platform/console_io.h"
#include "process/exception_report.h"
#include "runtime/exception_classes.h"

namespace nejvetsi::process {
namespace {

constexpr uintptr_t kAddress = 0x1234;

// The system's console, with what goes to standard output sent to standard
// error, where a death test sees it (on Windows with each CR LF read as a
// line end alone).
class OutputOnStandardError final : public platform::ConsoleServices {
 public:
  platform::Handle GetStdHandle(int32_t which) override {
    return system_.GetStdHandle(which == platform::kStdOutputHandle
                                    ? platform::kStdErrorHandle
                                    : which);
  }
  platform::FileType GetFileType(platform::Handle handle) override {
    return system_.GetFileType(handle);
  }
  bool ReadFile(platform::Handle handle, uint8_t* buffer, uint32_t size,
                uint32_t* bytes_read) override {
    return system_.ReadFile(handle, buffer, size, bytes_read);
  }
  bool WriteFile(platform::Handle handle, const uint8_t* data, uint32_t size,
                 uint32_t* bytes_written) override {
    return system_.WriteFile(handle, data, size, bytes_written);
  }
  uint32_t GetLastError() override { return system_.GetLastError(); }
  bool CloseHandle(platform::Handle handle) override {
    return system_.CloseHandle(handle);
  }

 private:
  platform::ConsoleServices& system_ = platform::SystemConsole();
};

OutputOnStandardError output_on_standard_error;

// In the child of a death test: the end as the program meets it, seen on
// standard error, and a time limit (POSIX), so that going round for ever
// fails at once as a death by SIGALRM.
void AsTheProgram() {
#ifndef _WIN32
  alarm(30);
#endif
  platform::SetConsoleForTesting(&output_on_standard_error);
  ConsoleFlag = 1;
}

std::exception_ptr Escaped(const char16_t* message) {
  try {
    runtime::RaiseObject(new runtime::Exception(message), kAddress);
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

int reports_that_raise = 0;

// A report that raises a new exception the first reports_that_raise times,
// and after that is the program's own.
void ReportRaising(runtime::TObject* object, uintptr_t address) {
  if (reports_that_raise-- > 0) {
    runtime::RaiseObject(new runtime::Exception(u"raised by its report"),
                         kAddress);
  }
  ReportUnhandledException(object, address);
}

TEST(ProcessEndTest, ExceptionsRaisedByTheReportAreReportedInTurn) {
  EXPECT_EXIT(
      {
        AsTheProgram();
        reports_that_raise = 3;
        UnhandledHook = &ReportRaising;
        HandleEscapedException(Escaped(u"escaped"));
      },
      ::testing::ExitedWithCode(1),
      "^Exception Exception in module .+ at \\w+\\.\r?\n"
      "raised by its report\\.\r?\n\r?\n$");
}

TEST(ProcessEndTest, ReportThatRaisesEveryTimeEndsWithRunError217) {
  EXPECT_EXIT(
      {
        AsTheProgram();
        reports_that_raise = 1 << 30;
        UnhandledHook = &ReportRaising;
        HandleEscapedException(Escaped(u"escaped"));
      },
      ::testing::ExitedWithCode(217), "^Runtime error 217 at 0+1234\r?\n$");
}

}  // namespace
}  // namespace nejvetsi::process
