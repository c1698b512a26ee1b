// The dialogue on the fake console: what is written, when it reaches the
// system, and the line its handler writes for each failure.
#include "dialogue/dialogue.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "process/exception_setup.h"
#include "process/startup.h"
#include "runtime/exception_classes.h"
#include "runtime/fpu.h"
#include "runtime/io_status.h"
#include "runtime/run_errors.h"
#include "support/allocation_count.h"
#include "support/fake_console_fixture.h"
#include "support/system_exception_code.h"

namespace nejvetsi::dialogue {
namespace {

using platform::FileType;
using test_support::CallKind;
using test_support::kFakeStdOut;

const std::string kPrompt = "Zadej 2 cisla: ";

// The fake console with the run-time started as the program starts it.
class DialogueTest : public test_support::FakeConsoleTest {
 protected:
  void SetUp() override {
    runtime::ResetFpu();
    runtime::LoadRunErrorMessages();
    process::InitExceptions();
  }
  void TearDown() override { process::DoneExceptions(); }

  // The dialogue and the closing of the streams at shut-down.
  void RunToTheEnd() {
    RunDialogue();
    process::FinishCoreStep();
  }
};

TEST_F(DialogueTest, OnAConsoleEachStatementIsWrittenAtItsEnd) {
  // Two separate chunks, so that each read gets one line: first the numbers, then the bare Enter
  // that the dialogue waits for before it ends.
  console_.QueueInput("3 4.5\r\n");
  console_.QueueInput("\r\n");
  RunToTheEnd();

  const auto writes = console_.Writes(kFakeStdOut);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0], kPrompt);
  EXPECT_EQ(writes[1], "Nejvetsi z cisel 3.000 4.500 je 4.500\r\n");
  // The prompt before the first read; the result line before the read that
  // waits for the last Enter.
  const auto& calls = console_.calls();
  // Both lists hold positions in the one list of calls, so comparing them compares moments in
  // time. The size checks on writes and read_at come before the indexing below.
  std::vector<size_t> write_at, read_at;
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].kind == CallKind::kWriteFile) write_at.push_back(i);
    if (calls[i].kind == CallKind::kReadFile) read_at.push_back(i);
  }
  ASSERT_EQ(read_at.size(), 2u);
  EXPECT_LT(write_at[0], read_at[0]);
  EXPECT_LT(write_at[1], read_at[1]);
}

TEST_F(DialogueTest,
       RedirectedOutputGoesInOneWriteAtShutDownAllocatingNothing) {
  for (const FileType type : {FileType::kPipe, FileType::kDisk}) {
    StartAfresh();
    console_.SetAllFileTypes(type);
    console_.QueueInput("3 4.5\r\n\r\n");
    const uint64_t allocations = test_support::AllocationCount();
    RunDialogue();
    EXPECT_EQ(test_support::AllocationCount(), allocations);
    EXPECT_EQ(console_.CountOf(CallKind::kWriteFile), 0u);

    process::FinishCoreStep();
    const auto writes = console_.Writes(kFakeStdOut);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], kPrompt + "Nejvetsi z cisel 3.000 4.500 je 4.500\r\n");
    for (const auto& read : console_.CallsOf(CallKind::kReadFile)) {
      EXPECT_LE(read.size, 128u);
    }
  }
}

TEST_F(DialogueTest, LongOutputLeavesInFullBuffers) {
  console_.SetAllFileTypes(FileType::kPipe);
  // 64 digits each: the result line passes the 128 bytes of the buffer.
  const std::string digits(64, '9');
  // The second number is a minus and 63 nines, 64 characters like the first. With the blank and
  // two line ends the input is 133 bytes, so it too passes one 128-byte read.
  console_.QueueInput(digits + " -" + digits.substr(1) + "\r\n\r\n");
  RunToTheEnd();
  const auto writes = console_.Writes(kFakeStdOut);
  ASSERT_GE(writes.size(), 1u);
  // The last write is left out, since it carries whatever remains at shut-down and may be shorter.
  // Writing i + 1 < size, not i < size - 1, keeps the unsigned arithmetic from wrapping at zero.
  for (size_t i = 0; i + 1 < writes.size(); ++i) {
    EXPECT_EQ(writes[i].size(), 128u);
  }
}

TEST_F(DialogueTest, EachFailureGivesItsLine) {
  struct Case {
    const char* name;
    std::string input;
    uint32_t read_failure;  // 0: none
    bool stdin_missing;
    size_t failing_write;  // its index, or none
    uint32_t write_failure;
    std::string output;
  };
  constexpr size_t kNone = ~size_t{0};
  const Case cases[] = {
      {"malformed", "abc 4\r\n", 0, false, kNone, 0,
       kPrompt + "EInOutError: Invalid numeric input\r\n"},
      {"double overflow", "1e400 2\r\n", 0, false, kNone, 0,
       kPrompt + "EOverflow: Floating point overflow\r\n"},
      {"scaling overflow", "1e5000 2\r\n", 0, false, kNone, 0,
       kPrompt + "EOverflow: Floating point overflow\r\n"},
      {"no standard input", "", 0, true, kNone, 0,
       kPrompt + "EInOutError: I/O error 104\r\n"},
      {"read denied", "", 5, false, kNone, 0,
       kPrompt + "EInOutError: File access denied\r\n"},
      {"read bad handle", "", 6, false, kNone, 0,
       kPrompt + "EInOutError: I/O error 6\r\n"},
      {"read broken pipe is the end", "", 109, false, kNone, 0,
       kPrompt + "Nejvetsi z cisel 0.000 0.000 je 0.000\r\n"},
      {"prompt write denied", "3 4\r\n\r\n", 0, false, 0, 5,
       "EInOutError: File access denied\r\n"},
      {"prompt write bad handle", "3 4\r\n\r\n", 0, false, 0, 6,
       "EInOutError: I/O error 6\r\n"},
      {"result write fails", "3 4\r\n\r\n", 0, false, 1, 112,
       kPrompt + "EInOutError: I/O error 112\r\n"},
  };
  for (const Case& c : cases) {
    StartAfresh();
    if (!c.input.empty()) console_.QueueInput(c.input);
    if (c.read_failure != 0) console_.QueueReadFailure(c.read_failure);
    if (c.stdin_missing) console_.SetMissing(platform::kStdInputHandle);
    if (c.failing_write != kNone) {
      console_.FailWrite(c.failing_write, c.write_failure);
    }
    RunDialogue();
    EXPECT_EQ(runtime::IoStatus, 0) << c.name;
    process::FinishCoreStep();
    EXPECT_EQ(console_.Output(), c.output) << c.name;
  }
}

// What escapes the handler: the object raised by its own check.
const runtime::EInOutError* Escaped(const runtime::RaisedException& raised) {
  // The class is tested before the cast, and an object of another class gives null. The result
  // points into the raised object, which the catcher still has to free.
  return raised.object->InheritsFrom(runtime::EInOutError::kClass)
             ? static_cast<const runtime::EInOutError*>(raised.object)
             : nullptr;
}

TEST_F(DialogueTest, AFailingHandlerLetsItsOwnCheckEscape) {
  struct Case {
    const char* name;
    bool stdout_missing;
    std::string input;
    int32_t io_code;
    std::string output;
  };
  const Case cases[] = {
      {"no standard output", true, "3 4\r\n\r\n", 105, ""},
      {"pending code after another exception", false, "abc 1e400\r\n", 106,
       kPrompt + "EOverflow: Floating point overflow\r\n"},
  };
  for (const Case& c : cases) {
    StartAfresh();
    if (c.stdout_missing) console_.SetMissing(platform::kStdOutputHandle);
    console_.QueueInput(c.input);
    try {
      RunDialogue();
      ADD_FAILURE() << c.name << ": nothing escaped";
    } catch (const runtime::RaisedException& raised) {
      const runtime::EInOutError* error = Escaped(raised);
      ASSERT_NE(error, nullptr) << c.name;
      EXPECT_EQ(error->IoCode(), c.io_code) << c.name;
      runtime::FreeObject(raised.object);
    }
    process::FinishCoreStep();
    EXPECT_EQ(console_.Output(), c.output) << c.name;
  }
}

// Compares doubles by their bits, because == takes 0.0 and -0.0 as equal and could not tell which
// argument came back.
uint64_t Bits(double value) { return std::bit_cast<uint64_t>(value); }

// On a tie the second argument is returned, which shows in the zeros: (0.0, -0.0) gives -0.0 and
// (-0.0, 0.0) gives 0.0. The values near 1e-320 are denormals, which must be compared at full
// value and not as zeros.
TEST(MaxTest, TheFirstOnlyWhenGreater) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double first, second, larger;
  } cases[] = {
      {4.5, 3, 4.5},     {3, 4.5, 4.5},    {2, 2, 2},
      {0.0, -0.0, -0.0}, {-0.0, 0.0, 0.0}, {inf, inf, inf},
      {-inf, inf, inf},  {inf, 7, inf},    {-1e-320, -1e-321, -1e-321},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Bits(Max(c.first, c.second)), Bits(c.larger))
        << c.first << " " << c.second;
  }
}

TEST(MaxTest, ANanIsAnInvalidOperation) {
  runtime::ResetFpu();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const auto& pair : {std::pair{nan, 1.0}, std::pair{1.0, nan}}) {
    EXPECT_EQ(test_support::SystemExceptionCode(
                  [&] { Max(pair.first, pair.second); }),
              0xC0000090u);
    runtime::ResetFpu();
  }
}

}  // namespace
}  // namespace nejvetsi::dialogue
