// The Windows backend's reads at a console's 0-byte read: the end of input
// is reported only after the wait that lets an interrupt key's action end
// the process first, and only on a console. The backend's wait runs over
// the fake console, which records the wait instead of sleeping.
#include "platform/win32/console_end_wait.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "dialogue/dialogue.h"
#include "platform/console_io.h"
#include "process/exception_setup.h"
#include "process/startup.h"
#include "runtime/fpu.h"
#include "runtime/run_errors.h"
#include "support/fake_console_fixture.h"
#include "textio/text_input.h"
#include "textio/text_stream.h"

namespace nejvetsi::platform::win32 {
namespace {

using test_support::CallKind;
using test_support::FakeConsole;

// The fake's answers in place of GetConsoleMode and Sleep.
class FakeEndCalls final : public ConsoleEndCalls {
 public:
  explicit FakeEndCalls(FakeConsole& console) : console_(console) {}
  bool IsConsole(Handle handle) override { return console_.IsConsole(handle); }
  void Sleep(uint32_t milliseconds) override { console_.Sleep(milliseconds); }

 private:
  FakeConsole& console_;
};

// The backend's reads over the fake, in place of the fake itself.
class ConsoleEndWaitTest : public test_support::FakeConsoleTest {
 protected:
  void SetUp() override { SetConsoleForTesting(&services_); }

  // Bytes up to the end of input; the calls made by the time the end was
  // reported are the trace at that moment.
  std::string ReadUntilTheEnd(std::string* trace_at_end) {
    std::string bytes;
    for (;;) {
      const textio::NextByteResult next = textio::NextByte(textio::ConsoleIn);
      if (next.end_of_input) break;
      bytes += static_cast<char>(next.byte);
    }
    *trace_at_end = console_.Trace();
    return bytes;
  }

  FakeEndCalls calls_{console_};
  ConsoleEndWait services_{console_, calls_};
};

TEST_F(ConsoleEndWaitTest, OnlyAConsoles0ByteReadWaitsBeforeTheEnd) {
  struct Case {
    const char* name;
    FileType type;
    bool console;
    const char* reads;  // the trace of the reads, and the wait
  };
  const Case cases[] = {
      {"console", FileType::kChar, true,
       R"(ReadFile(10,128)="3\r\n" ReadFile(10,128)="" Sleep(100))"},
      {"NUL, a character device that is no console", FileType::kChar, false,
       R"(ReadFile(10,128)="3\r\n" ReadFile(10,128)="")"},
      {"pipe", FileType::kPipe, false,
       R"(ReadFile(10,128)="3\r\n" ReadFile(10,128)="")"},
      {"file", FileType::kDisk, false,
       R"(ReadFile(10,128)="3\r\n" ReadFile(10,128)="")"},
  };
  for (const Case& c : cases) {
    StartAfresh();
    console_.SetFileType(kStdInputHandle, c.type);
    if (!c.console) console_.SetNotConsole(kStdInputHandle);
    console_.QueueInput("3\r\n");
    console_.QueueEnd();
    std::string trace;
    EXPECT_EQ(ReadUntilTheEnd(&trace), "3\r\n") << c.name;
    // The wait, where there is one, comes before the end is reported.
    EXPECT_EQ(trace, std::string("GetStdHandle(-10)=10 ") + c.reads) << c.name;
    // The end is final: no second read, no second wait.
    ReadUntilTheEnd(&trace);
    EXPECT_EQ(console_.CountOf(CallKind::kSleep), c.console ? 1u : 0u)
        << c.name;
  }
}

TEST_F(ConsoleEndWaitTest, AFailedConsoleReadDoesNotWait) {
  for (const uint32_t code : {kErrorBrokenPipe, uint32_t{5}}) {
    StartAfresh();
    console_.QueueReadFailure(code);
    std::string trace;
    ReadUntilTheEnd(&trace);
    EXPECT_EQ(trace,
              "GetStdHandle(-10)=10 ReadFile(10,128)=!" + std::to_string(code));
  }
}

// The dialogue on a console whose input ends at once, as it does while
// Ctrl+C is delivered: its result line comes only after the wait, by which
// time the interrupt has ended the process.
TEST_F(ConsoleEndWaitTest, TheResultLineWaitsForAnInterruptToEndTheProcess) {
  runtime::ResetFpu();
  runtime::LoadRunErrorMessages();
  process::InitExceptions();
  console_.QueueEnd();
  dialogue::RunDialogue();
  process::FinishCoreStep();
  process::DoneExceptions();
  EXPECT_EQ(console_.Trace(),
            "GetStdHandle(-11)=11 GetFileType(11)=char "
            R"(WriteFile(11,"Zadej 2 cisla: ") )"
            R"(GetStdHandle(-10)=10 ReadFile(10,128)="" Sleep(100) )"
            R"(WriteFile(11,"Nejvetsi z cisel 0.000 0.000 je 0.000\r\n"))");
}

// The system's own answer: GetConsoleMode fails on a pipe, a file and NUL,
// which GetFileType calls a character device too.
TEST(SystemConsoleEndCallsTest, NoConsoleIsTakenForOne) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(::CreatePipe(&read_end, &write_end, nullptr, 0));
  char path[MAX_PATH];
  ASSERT_NE(::GetTempFileNameA(".", "cew", 0, path), 0u);
  HANDLE file = ::CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  HANDLE nul =
      ::CreateFileA("NUL", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ASSERT_NE(nul, INVALID_HANDLE_VALUE);
  EXPECT_EQ(::GetFileType(nul), static_cast<DWORD>(FILE_TYPE_CHAR));
  for (HANDLE handle : {read_end, file, nul}) {
    EXPECT_FALSE(
        SystemConsoleEndCalls().IsConsole(reinterpret_cast<Handle>(handle)));
    ::CloseHandle(handle);
  }
  ::CloseHandle(write_end);
}

}  // namespace
}  // namespace nejvetsi::platform::win32
