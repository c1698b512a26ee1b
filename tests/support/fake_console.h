// FakeConsole: console services for tests, in place of the system's.
//
// It plays the three standard handles, serves reads from a script, makes
// writes fail on request and records every call in order, so that a test can
// say not only what was written but when: "the prompt went out before the
// first read", "nothing was written until CloseText".
//
// Typical use, with the fixture of fake_console_fixture.h:
//
//   class DialogueTest : public test_support::FakeConsoleTest {};
//
//   TEST_F(DialogueTest, PromptBeforeFirstRead) {
//     console_.QueueInput("3 4.5\r\n");
//     console_.QueueInput("\r\n");
//     RunDialogue();
//     EXPECT_EQ(console_.Output(), "Zadej 2 cisla: Nejvetsi z cisel ...\r\n");
//     EXPECT_LT(console_.IndexOf(CallKind::kWriteFile),
//               console_.IndexOf(CallKind::kReadFile));
//   }
//
// or by hand:
//
//   test_support::FakeConsole console;
//   console.SetFileType(platform::kStdOutputHandle, platform::FileType::kPipe);
//   test_support::ScopedFakeConsole installed(console);
//   ... the code under test ...
//   EXPECT_EQ(console.Trace(), "GetStdHandle(-11)=11 GetFileType(11)=pipe");
//
// Handles. GetStdHandle(-10/-11/-12) gives kFakeStdIn/kFakeStdOut/kFakeStdErr
// (10, 11, 12), or -1 for a handle set missing. GetFileType answers the type
// set for the handle (kChar, a console, unless set otherwise). CloseHandle
// closes the handle as Windows does: GetStdHandle still gives it, but
// GetFileType then says kUnknown and reads and writes on it fail with 6.
//
// Reads. Each ReadFile takes the next step of the input script:
//   QueueInput(bytes)     a chunk of bytes, as one typed line on a console.
//                         A read asking for fewer bytes gets the first ones;
//                         the rest of the chunk goes to the next read.
//   QueueEnd()            one read that succeeds with 0 bytes (end of file).
//   QueueReadFailure(c)   one read that fails; GetLastError then gives c.
// When the script has run out, every read succeeds with 0 bytes.
//
// Waits. Sleep(ms) records the wait in its place among the calls
// ("Sleep(100)") and returns at once: a test tells that a wait happened, and
// when, without the time passing. IsConsole(handle) answers as
// GetConsoleMode would: true for an open handle of type kChar, unless
// SetNotConsole made it a character device that is no console (NUL).
//
// Writes. WriteFile succeeds and takes every byte, unless
//   FailWrites(c)         every later write fails with code c (0 undoes it);
//   FailWritesTo(w, c)    every later write to standard handle w (-11, -12)
//                         fails with code c (0 undoes it);
//   FailWrite(n, c)       the write with index n (0 for the first WriteFile
//                         since the fake was made) fails with code c.
// A failed write's bytes are recorded in its call but not in Written().
//
// Not thread-safe; one fake serves one test at a time.
#ifndef NEJVETSI_TESTS_SUPPORT_FAKE_CONSOLE_H_
#define NEJVETSI_TESTS_SUPPORT_FAKE_CONSOLE_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"
#include "platform/console_io.h"

namespace nejvetsi::test_support {

inline constexpr platform::Handle kFakeStdIn = 10;
inline constexpr platform::Handle kFakeStdOut = 11;
inline constexpr platform::Handle kFakeStdErr = 12;

// Windows codes tests commonly inject.
inline constexpr uint32_t kErrorAccessDenied = 5;
inline constexpr uint32_t kErrorInvalidHandle = 6;
inline constexpr uint32_t kErrorDiskFull = 112;
inline constexpr uint32_t kErrorNoData = 232;  // a pipe whose reader has gone

enum class CallKind : uint8_t {
  kGetStdHandle,
  kGetFileType,
  kReadFile,
  kWriteFile,
  kCloseHandle,
  kSleep,
};

// One recorded call. GetLastError is not recorded: it only reports.
struct ConsoleCall {
  CallKind kind = CallKind::kGetStdHandle;
  // GetStdHandle: its argument (-10, -11, -12).
  int32_t which = 0;
  // The handle the call was given; for GetStdHandle, the handle it gave.
  platform::Handle handle = platform::kInvalidHandle;
  // GetFileType: its answer.
  platform::FileType type = platform::FileType::kUnknown;
  // ReadFile: the bytes asked for; WriteFile: the bytes given; Sleep: the
  // milliseconds.
  uint32_t size = 0;
  // ReadFile: the bytes served; WriteFile: the bytes given.
  std::string bytes;
  bool succeeded = true;
  // The code GetLastError gives after a failed call.
  uint32_t error = 0;
};

class FakeConsole final : public platform::ConsoleServices {
 public:
  FakeConsole();

  // Set-up of the handles.
  void SetMissing(int32_t which);
  // Undoes SetMissing: the handle is there from the next GetStdHandle on.
  void SetPresent(int32_t which);
  void SetFileType(int32_t which, platform::FileType type);
  // Every one of the three handles of the given type.
  void SetAllFileTypes(platform::FileType type);
  // The handle stays of its type, but is no console.
  void SetNotConsole(int32_t which);

  // The input script, served in order.
  void QueueInput(std::string_view bytes);
  void QueueEnd();
  void QueueReadFailure(uint32_t code);

  // Failing writes.
  void FailWrites(uint32_t code);
  void FailWritesTo(int32_t which, uint32_t code);
  void FailWrite(size_t write_index, uint32_t code);

  // What happened.
  const std::vector<ConsoleCall>& calls() const { return calls_; }
  // The calls of one kind, in order.
  std::vector<ConsoleCall> CallsOf(CallKind kind) const;
  size_t CountOf(CallKind kind) const;
  // The position in calls() of the first call of a kind, or calls().size()
  // when there is none: compare two to say which came first.
  size_t IndexOf(CallKind kind) const;
  // Every byte that successful writes gave the handle, in order.
  std::string Written(platform::Handle handle) const;
  std::string Output() const { return Written(kFakeStdOut); }
  std::string ErrorOutput() const { return Written(kFakeStdErr); }
  // The bytes of each write to the handle, failed ones included.
  std::vector<std::string> Writes(platform::Handle handle) const;
  // The calls as one line of text, for asserting order at a glance:
  //   GetStdHandle(-11)=11 GetFileType(11)=char WriteFile(11,"ab\r\n")
  //   GetStdHandle(-10)=10 ReadFile(10,128)="3 4\r\n" ReadFile(10,128)=!5
  //   WriteFile(11,"x")!232 CloseHandle(11)
  // Bytes are quoted with \r, \n, \t, \", \\ and \xHH for other bytes outside
  // printable ASCII.
  std::string Trace() const;
  void ClearCalls() { calls_.clear(); }

  // platform::ConsoleServices.
  platform::Handle GetStdHandle(int32_t which) override;
  platform::FileType GetFileType(platform::Handle handle) override;
  bool ReadFile(platform::Handle handle, uint8_t* buffer, uint32_t size,
                uint32_t* bytes_read) override;
  bool WriteFile(platform::Handle handle, const uint8_t* data, uint32_t size,
                 uint32_t* bytes_written) override;
  uint32_t GetLastError() override { return last_error_; }
  bool CloseHandle(platform::Handle handle) override;

  // What the Windows backend asks besides the services (GetConsoleMode,
  // Sleep).
  bool IsConsole(platform::Handle handle) const;
  void Sleep(uint32_t milliseconds);

 private:
  struct ReadStep {
    enum class Kind : uint8_t { kBytes, kEnd, kFailure } kind;
    std::string bytes;
    uint32_t code = 0;
  };

  bool IsOpen(platform::Handle handle) const;
  static platform::Handle HandleOf(int32_t which);

  std::map<platform::Handle, platform::FileType> types_;
  std::set<platform::Handle> missing_;
  std::set<platform::Handle> closed_;
  std::set<platform::Handle> not_console_;
  std::deque<ReadStep> reads_;
  uint32_t all_writes_fail_with_ = 0;
  std::map<platform::Handle, uint32_t> handle_writes_fail_with_;
  std::map<size_t, uint32_t> failing_writes_;
  size_t write_count_ = 0;
  uint32_t last_error_ = 0;
  std::vector<ConsoleCall> calls_;
};

// Puts a fake in place of the console services in force for its lifetime,
// and puts those back at its end. On both ends it closes the three console
// streams and clears IoStatus, so each test starts as the program does; it
// sets TextCodePage to code_page and restores the previous one at the end.
class ScopedFakeConsole {
 public:
  explicit ScopedFakeConsole(FakeConsole& console,
                             uint32_t code_page = platform::kCodePageUtf8);
  ~ScopedFakeConsole();
  ScopedFakeConsole(const ScopedFakeConsole&) = delete;
  ScopedFakeConsole& operator=(const ScopedFakeConsole&) = delete;

 private:
  platform::ConsoleServices* saved_services_;
  uint32_t saved_code_page_;
};

}  // namespace nejvetsi::test_support

#endif  // NEJVETSI_TESTS_SUPPORT_FAKE_CONSOLE_H_
