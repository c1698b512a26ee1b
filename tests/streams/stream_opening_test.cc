// Opening a console stream on first use, and its failures.
#include <gtest/gtest.h>

#include <string>

#include "runtime/io_status.h"
#include "support/fake_console_fixture.h"
#include "textio/text_input.h"
#include "textio/text_output.h"
#include "textio/text_stream.h"

namespace nejvetsi::textio {
namespace {

using platform::FileType;
using runtime::IoStatus;
using test_support::FakeConsoleTest;

// The tests compare the fake console's trace, which lists each call with its arguments and result:
// GetStdHandle(-11)=11 asks for standard output and gets handle 11.
class StreamOpeningTest : public FakeConsoleTest {};

TEST_F(StreamOpeningTest, OutputOpensAtFirstPutBytesEvenForEmptyText) {
  WriteText(ConsoleOut, u"");
  // Opening an output stream takes two calls, one for the handle and one for its kind. No
  // WriteFile follows, since empty text leaves nothing to write.
  EXPECT_EQ(console_.Trace(), "GetStdHandle(-11)=11 GetFileType(11)=char");
  EXPECT_EQ(ConsoleOut.mode, StreamMode::kOutput);
  EXPECT_TRUE(ConsoleOut.flush_writes_through);
  EXPECT_EQ(IoStatus, 0);

  // Open once: later uses do not ask again; unused streams are never opened.
  WriteText(ConsoleOut, u"a");
  FlushText(ConsoleOut);
  // The trace holds the whole history, so the opening calls appearing once proves that the second
  // write reused the open stream.
  EXPECT_EQ(console_.Trace(),
            "GetStdHandle(-11)=11 GetFileType(11)=char WriteFile(11,\"a\")");
  EXPECT_EQ(ConsoleErr.mode, StreamMode::kClosed);
  EXPECT_EQ(ConsoleIn.mode, StreamMode::kClosed);
}

TEST_F(StreamOpeningTest, FlushWritesThroughOnlyOnCharacterDevice) {
  const struct {
    FileType type;
    bool writes_through;
  } cases[] = {{FileType::kChar, true},
               {FileType::kDisk, false},
               {FileType::kPipe, false}};
  for (const auto& c : cases) {
    // The kind of handle is looked at only while opening. Without closing the streams first, each
    // later row would still see the kind found in the first.
    MarkConsoleStreamsClosed();
    console_.SetFileType(platform::kStdErrorHandle, c.type);
    WriteText(ConsoleErr, u"x");
    EXPECT_EQ(ConsoleErr.mode, StreamMode::kOutput);
    EXPECT_EQ(ConsoleErr.flush_writes_through, c.writes_through)
        << static_cast<int>(c.type);
  }
}

// Unlike output, input goes from GetStdHandle straight to ReadFile: the disk type set here leads
// to no GetFileType in the trace.
TEST_F(StreamOpeningTest, InputHandleKindIsNotExamined) {
  console_.SetFileType(platform::kStdInputHandle, FileType::kDisk);
  console_.QueueInput("a");
  EXPECT_EQ(NextByte(ConsoleIn).byte, 'a');
  EXPECT_EQ(console_.Trace(), "GetStdHandle(-10)=10 ReadFile(10,128)=\"a\"");
}

// Each failed opening is tried afresh on the next use, from GetStdHandle on;
// the code it sets replaces whatever was pending.
struct FailedOpening {
  const char* name;
  int32_t which;
  bool missing;  // else present but of unknown kind
  int32_t code;
  // Covers both rounds of the test's loop, not a single attempt.
  const char* trace_of_two_uses;
};

class FailedOpeningTest : public FakeConsoleTest,
                          public ::testing::WithParamInterface<FailedOpening> {
};

TEST_P(FailedOpeningTest, SetsCodeDropsWorkAndRetries) {
  const FailedOpening& c = GetParam();
  if (c.missing) {
    console_.SetMissing(c.which);
  } else {
    console_.SetFileType(c.which, FileType::kUnknown);
  }
  // Input is waiting, yet no expected trace has a ReadFile: a stream that failed to open must not
  // read.
  console_.QueueInput("never read");
  TextStream& stream = c.which == platform::kStdInputHandle    ? ConsoleIn
                       : c.which == platform::kStdOutputHandle ? ConsoleOut
                                                               : ConsoleErr;
  for (int use = 0; use < 2; ++use) {
    // A stale code is set before each round, so the final check proves that this round's failure
    // replaced it.
    IoStatus = 7;
    if (&stream == &ConsoleIn) {
      const NextByteResult next = NextByte(stream);
      // To the caller a failed opening looks like the end of input; only IoStatus tells them
      // apart.
      EXPECT_TRUE(next.end_of_input);
      EXPECT_EQ(next.byte, kEndOfInputMark);
    } else {
      WriteText(stream, u"dropped");
      EndLine(stream);
      ForceFlush(stream);
    }
    EXPECT_EQ(IoStatus, c.code);
    EXPECT_EQ(stream.mode, StreamMode::kClosed);
  }
  EXPECT_EQ(console_.Trace(), c.trace_of_two_uses);
}

// Input makes one attempt per round, so two in all; output makes two per round, so four. A missing
// handle, shown as -1, ends the attempt before GetFileType, and there is nothing to close.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedOpeningTest,
    ::testing::Values(
        FailedOpening{"InputMissing", platform::kStdInputHandle, true, 104,
                      "GetStdHandle(-10)=-1 GetStdHandle(-10)=-1"},
        // WriteText and EndLine each try; ForceFlush never opens.
        FailedOpening{"OutputMissing", platform::kStdOutputHandle, true, 105,
                      "GetStdHandle(-11)=-1 GetStdHandle(-11)=-1 "
                      "GetStdHandle(-11)=-1 GetStdHandle(-11)=-1"},
        // The first attempt closes the handle; later ones find it invalid,
        // which is unknown too.
        FailedOpening{"ErrorUnknownKind", platform::kStdErrorHandle, false, 105,
                      "GetStdHandle(-12)=12 GetFileType(12)=unknown "
                      "CloseHandle(12) "
                      "GetStdHandle(-12)=12 GetFileType(12)=unknown "
                      "CloseHandle(12)!6 "
                      "GetStdHandle(-12)=12 GetFileType(12)=unknown "
                      "CloseHandle(12)!6 "
                      "GetStdHandle(-12)=12 GetFileType(12)=unknown "
                      "CloseHandle(12)!6"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(StreamOpeningTest, RetryOpensOnceTheHandleIsThere) {
  console_.SetMissing(platform::kStdOutputHandle);
  console_.SetMissing(platform::kStdInputHandle);
  WriteText(ConsoleOut, u"lost");
  EXPECT_TRUE(NextByte(ConsoleIn).end_of_input);
  // The output failure set 105 first; the later input failure replaced it with 104.
  EXPECT_EQ(IoStatus, 104);
  console_.SetPresent(platform::kStdOutputHandle);
  console_.SetPresent(platform::kStdInputHandle);
  console_.QueueInput("z");
  WriteText(ConsoleOut, u"kept");
  FlushText(ConsoleOut);
  EXPECT_EQ(NextByte(ConsoleIn).byte, 'z');
  // Only "kept" reaches WriteFile: text written while the opening failed is dropped, not held for
  // the retry. The write comes before the input's second GetStdHandle because FlushText runs first
  // on a character device.
  EXPECT_EQ(console_.Trace(),
            "GetStdHandle(-11)=-1 GetStdHandle(-10)=-1 "
            "GetStdHandle(-11)=11 GetFileType(11)=char WriteFile(11,\"kept\") "
            "GetStdHandle(-10)=10 ReadFile(10,128)=\"z\"");
}

TEST_F(StreamOpeningTest, OpenStreamStaysOpenThroughFailures) {
  console_.FailWrites(test_support::kErrorDiskFull);
  console_.QueueReadFailure(test_support::kErrorAccessDenied);
  WriteText(ConsoleOut, u"x");
  FlushText(ConsoleOut);
  NextByte(ConsoleIn);
  WriteText(ConsoleOut, u"y");
  FlushText(ConsoleOut);
  NextByte(ConsoleIn);
  // One call for each stream, although each is used again after a failure. A failed read or write
  // leaves the mode as it was, so the next use does not open again, unlike after a failed opening.
  EXPECT_EQ(console_.CountOf(test_support::CallKind::kGetStdHandle), 2u);
  EXPECT_EQ(ConsoleOut.mode, StreamMode::kOutput);
  EXPECT_EQ(ConsoleIn.mode, StreamMode::kInput);
}

}  // namespace
}  // namespace nejvetsi::textio
