// Writing the report of an escaped exception, and the start and finish of
// the exception machinery, on the fake console.
#include "process/exception_report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/console_io.h"
#include "process/exception_setup.h"
#include "process/process_end.h"
#include "runtime/check_io.h"
#include "runtime/exception_classes.h"
#include "runtime/exception_handling.h"
#include "runtime/exception_report_text.h"
#include "runtime/io_status.h"
#include "runtime/run_errors.h"
#include "runtime/system_exception_classes.h"
#include "support/exception_text.h"
#include "support/fake_console_fixture.h"
#include "textio/text_input.h"
#include "textio/text_output.h"
#include "textio/text_stream.h"

namespace nejvetsi::runtime {
namespace {

using test_support::CallKind;
using test_support::kFakeStdErr;
using test_support::kFakeStdOut;

using test_support::HandlerLine;
using test_support::Narrow;

class ExceptionReportTest : public test_support::FakeConsoleTest {
 protected:
  void SetUp() override {
    LoadRunErrorMessages();
    process::InitExceptions();
  }
  void TearDown() override { process::DoneExceptions(); }

  const uintptr_t address_ =
      reinterpret_cast<uintptr_t>(&process::InitExceptions);
};

TEST_F(ExceptionReportTest, WaitingOutputFirstThenReportAndLineEnd) {
  console_.SetFileType(platform::kStdOutputHandle, platform::FileType::kPipe);
  textio::WriteText(textio::ConsoleOut, u"EOverflow: Floating point overflow");
  textio::EndLine(textio::ConsoleOut);  // waits: standard output is a pipe
  ASSERT_EQ(console_.CountOf(CallKind::kWriteFile), 0u);

  const EInOutError object(u"Invalid numeric input", 106);
  process::ShowExceptionReport(object, address_);

  const std::string report = Narrow(FormatExceptionReport(object, address_));
  EXPECT_EQ(console_.Writes(kFakeStdOut).size(), 1u);
  EXPECT_EQ(console_.Output(), "EOverflow: Floating point overflow\r\n");
  EXPECT_EQ(console_.Writes(kFakeStdErr),
            (std::vector<std::string>{report, "\r\n"}));
  EXPECT_LT(console_.IndexOf(CallKind::kWriteFile), console_.calls().size() - 2)
      << "standard output before standard error";
  EXPECT_EQ(report.find("Exception EInOutError in module "), 0u);
  EXPECT_EQ(report.substr(report.size() - 27),
            ".\r\nInvalid numeric input.\r\n");
}

TEST_F(ExceptionReportTest, FailedFlushRaisesTheNewIoExceptionInstead) {
  console_.SetFileType(platform::kStdOutputHandle, platform::FileType::kPipe);
  textio::WriteText(textio::ConsoleOut, u"lost");
  console_.FailWritesTo(platform::kStdOutputHandle, test_support::kErrorNoData);
  const EOverflow object(u"Floating point overflow");
  std::string raised;
  TryExcept<Exception>([&] { process::ShowExceptionReport(object, address_); },
                       [&](Exception& e) { raised = HandlerLine(e); });
  EXPECT_EQ(raised, "EInOutError: I/O error 232");
  EXPECT_EQ(console_.ErrorOutput(), "");
}

TEST_F(ExceptionReportTest, MissingStandardErrorLosesTheReportOnly) {
  console_.SetMissing(platform::kStdErrorHandle);
  const Exception object(u"m");
  process::ShowExceptionReport(object, address_);
  EXPECT_EQ(console_.ErrorOutput(), "");
  EXPECT_EQ(IoStatus, 0);
}

TEST_F(ExceptionReportTest, UnhandledHookReportsAndEndsWithOne) {
  // The end is the process's own, so the report is seen on the system's
  // standard error, as the process leaves it (on Windows with each CR LF
  // read as a line end alone).
  auto* object = new EAccessViolation(u"Access violation");
  EXPECT_EXIT(
      {
        platform::SetConsoleForTesting(nullptr);
        process::UnhandledHook(object, address_);
      },
      ::testing::ExitedWithCode(1),
      "^Exception EAccessViolation in module .+ at \\w+\\.\r?\n"
      "Access violation\\.\r?\n\r?\n$");
  delete object;
}

TEST_F(ExceptionReportTest, StartAndFinishInstallAndRemoveTheHooks) {
  EXPECT_NE(ErrorHook, nullptr);
  EXPECT_NE(process::UnhandledHook, nullptr);
  EXPECT_TRUE(SystemExceptionHook.installed());
  ASSERT_NE(OutOfMemoryObject(), nullptr);
  EXPECT_FALSE(OutOfMemoryObject()->MayBeFreed());
  EXPECT_EQ(OutOfMemoryObject()->Message(), u"Out of memory");
  EXPECT_EQ(InvalidPointerObject()->Message(), u"Invalid pointer operation");

  process::DoneExceptions();
  EXPECT_EQ(ErrorHook, nullptr);
  EXPECT_EQ(process::UnhandledHook, nullptr);
  EXPECT_FALSE(SystemExceptionHook.installed());
  EXPECT_EQ(OutOfMemoryObject(), nullptr);
  EXPECT_EXIT(RaiseRunError(kRunErrorOutOfMemory, 0),
              ::testing::ExitedWithCode(203), "")
      << "after the finish step the fallback ends the process";
  process::InitExceptions();
}

// A stream failure, then the statement's check, then the dialogue's handler
// line, all on the fake console.
TEST_F(ExceptionReportTest, StreamFailuresGiveTheirHandlerLines) {
  struct Case {
    const char* cause;
    void (*arrange)(test_support::FakeConsole& console);
    bool reads;  // an input statement, else an output one
    const char* line;
  };
  // Code 5 has a message of its own, while 6 and 109 fall back to the general text with the
  // number. A missing stream gives 104 for input and 105 for output.
  const Case cases[] = {
      {"standard input missing",
       [](test_support::FakeConsole& c) {
         c.SetMissing(platform::kStdInputHandle);
       },
       true, "EInOutError: I/O error 104"},
      {"read fails with 5",
       [](test_support::FakeConsole& c) { c.QueueReadFailure(5); }, true,
       "EInOutError: File access denied"},
      {"read fails with 6",
       [](test_support::FakeConsole& c) { c.QueueReadFailure(6); }, true,
       "EInOutError: I/O error 6"},
      {"write fails with 5",
       [](test_support::FakeConsole& c) { c.FailWrites(5); }, false,
       "EInOutError: File access denied"},
      {"write fails with 109",
       [](test_support::FakeConsole& c) { c.FailWrites(109); }, false,
       "EInOutError: I/O error 109"},
      {"standard output missing",
       [](test_support::FakeConsole& c) {
         c.SetMissing(platform::kStdOutputHandle);
       },
       false, "EInOutError: I/O error 105"},
  };
  for (const Case& c : cases) {
    // Must come before arrange, which sets up the failure on the fresh console; otherwise one
    // case's failure could reach the next.
    StartAfresh();
    c.arrange(console_);
    // Stays in place if CheckIo raises nothing, so the comparison then fails with a readable text.
    std::string line = "(nothing raised)";
    TryExcept<Exception>(
        [&] {
          if (c.reads) {
            textio::NextByte(textio::ConsoleIn);
          } else {
            textio::WriteText(textio::ConsoleOut, u"Zadej 2 cisla: ");
            // Forces the text out now, so that the write fails before CheckIo looks at the status.
            textio::FlushText(textio::ConsoleOut);
          }
          CheckIo();
        },
        [&](Exception& e) { line = HandlerLine(e); });
    EXPECT_EQ(line, c.line) << c.cause;
    // Raising the exception must also clear the status, or the next check would report the same
    // failure again.
    EXPECT_EQ(IoStatus, 0) << c.cause;
  }
}

}  // namespace
}  // namespace nejvetsi::runtime
