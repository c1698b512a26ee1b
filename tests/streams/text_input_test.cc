// Input: bytes as they come, the end of input and when it is final, blanks
// and line ends.
#include <gtest/gtest.h>

#include <string>

#include "runtime/io_status.h"
#include "support/fake_console_fixture.h"
#include "textio/text_input.h"
#include "textio/text_stream.h"

namespace nejvetsi::textio {
namespace {

using runtime::IoStatus;
using test_support::CallKind;
using test_support::FakeConsoleTest;

class TextInputTest : public FakeConsoleTest {
 protected:
  // Every byte up to the end of input, and the calls it took.
  std::string ReadAll() {
    std::string bytes;
    for (;;) {
      const NextByteResult next = NextByte(ConsoleIn);
      if (next.end_of_input) {
        EXPECT_EQ(next.byte, kEndOfInputMark);
        return bytes;
      }
      bytes += static_cast<char>(next.byte);
    }
  }
  size_t Reads() const { return console_.CountOf(CallKind::kReadFile); }
};

TEST_F(TextInputTest, LongLineComesInSeveralRefills) {
  std::string line;
  for (int i = 0; i < 300; ++i) line += static_cast<char>('0' + i % 10);
  console_.QueueInput(line);
  EXPECT_EQ(ReadAll(), line);
  std::vector<uint32_t> sizes;
  for (const auto& call : console_.CallsOf(CallKind::kReadFile)) {
    EXPECT_EQ(call.size, kTextBufferSize);
    sizes.push_back(static_cast<uint32_t>(call.bytes.size()));
  }
  // The last read finds the end.
  EXPECT_EQ(sizes, (std::vector<uint32_t>{128, 128, 44, 0}));
}

// How the input ends, and whether later calls may read again.
struct Ending {
  const char* name;
  void (*script)(test_support::FakeConsole&);
  std::string bytes_before_end;
  int32_t code;
  bool final;
};

class InputEndingTest : public TextInputTest,
                        public ::testing::WithParamInterface<Ending> {};

TEST_P(InputEndingTest, EndIsFinalOrNot) {
  const Ending& c = GetParam();
  c.script(console_);
  console_.QueueInput("after");
  EXPECT_EQ(ReadAll(), c.bytes_before_end);
  EXPECT_EQ(IoStatus, c.code);
  const size_t reads = Reads();
  const std::string next = ReadAll();
  if (c.final) {
    EXPECT_EQ(next, "");
    EXPECT_EQ(ReadAll(), "");
    EXPECT_EQ(Reads(), reads);  // no ReadFile after a final end
  } else {
    EXPECT_EQ(next, "after");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InputEndingTest,
    ::testing::Values(Ending{"ControlZ",
                             [](test_support::FakeConsole& c) {
                               c.QueueInput("5 \x1A 7\r\n");
                             },
                             "5 ", 0, true},
                      Ending{"ReadOfZeroBytes",
                             [](test_support::FakeConsole& c) {
                               c.QueueInput("5");
                               c.QueueEnd();
                             },
                             "5", 0, true},
                      Ending{"BrokenPipe",
                             [](test_support::FakeConsole& c) {
                               c.QueueReadFailure(109);
                             },
                             "", 0, true},
                      Ending{"OtherFailure",
                             [](test_support::FakeConsole& c) {
                               c.QueueInput("5");
                               c.QueueReadFailure(5);
                             },
                             "5", 5, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(TextInputTest, ControlZStaysInPlace) {
  console_.QueueInput("a\x1A");
  EXPECT_EQ(NextByte(ConsoleIn).byte, 'a');
  EXPECT_TRUE(NextByte(ConsoleIn).end_of_input);
  EXPECT_TRUE(SkipBlanks(ConsoleIn));
  SkipLine(ConsoleIn);
  EXPECT_EQ(ConsoleIn.position, 1u);
  EXPECT_EQ(Reads(), 1u);
}

TEST_F(TextInputTest, UnreadByteYieldsTheSameByteAgain) {
  console_.QueueInput("ab");
  EXPECT_EQ(NextByte(ConsoleIn).byte, 'a');
  UnreadByte(ConsoleIn);
  EXPECT_EQ(NextByte(ConsoleIn).byte, 'a');
  EXPECT_EQ(NextByte(ConsoleIn).byte, 'b');
  UnreadByte(ConsoleIn);
  EXPECT_EQ(NextByte(ConsoleIn).byte, 'b');
}

TEST_F(TextInputTest, SkipBlanksConsumesEveryByteUpToSpace) {
  std::string blanks;
  for (int byte = 0; byte <= 0x20; ++byte) {
    if (byte != kEndOfInputMark) blanks += static_cast<char>(byte);
  }
  console_.QueueInput(blanks + "\x80x");
  EXPECT_FALSE(SkipBlanks(ConsoleIn));
  // 0x80 and above are not blanks: compared unsigned.
  EXPECT_EQ(NextByte(ConsoleIn).byte, 0x80);
  EXPECT_FALSE(SkipBlanks(ConsoleIn));
  EXPECT_EQ(NextByte(ConsoleIn).byte, 'x');
}

TEST_F(TextInputTest, SkipBlanksAcrossRefillsToTheEnd) {
  console_.QueueInput(" \t");
  console_.QueueInput("\r\n");
  console_.QueueInput("!");
  EXPECT_FALSE(SkipBlanks(ConsoleIn));
  EXPECT_EQ(NextByte(ConsoleIn).byte, '!');
  console_.QueueInput("  ");
  EXPECT_TRUE(SkipBlanks(ConsoleIn));
}

// Blanks are passed several at a time: every kind of stop, after runs of
// blanks of every length, at every place in a word and across refills.
TEST_F(TextInputTest, SkipBlanksStopsAtTheFirstOtherByteWhereverItIs) {
  std::string blank_kinds;
  for (int byte = 0; byte <= 0x20; ++byte) {
    if (byte != kEndOfInputMark) blank_kinds += static_cast<char>(byte);
  }
  // Just above the blanks, the top of ASCII, and bytes whose top bit or a
  // carry out of the byte would show in a word-wide test.
  const std::string stops = {'\x21', '\x7F', '\x80', '\xA1',
                             '\xE0', '\xFF', 'x'};
  std::string input;
  std::string expected;
  size_t next_blank = 0;
  for (size_t run = 0; run < 40; ++run) {
    for (const char stop : stops) {
      for (size_t i = 0; i < run; ++i) {
        input += blank_kinds[next_blank++ % blank_kinds.size()];
      }
      input += stop;
      expected += stop;
    }
  }
  input += std::string(20, ' ') + "\x1A";
  console_.QueueInput(input);
  std::string stopped_at;
  while (!SkipBlanks(ConsoleIn)) {
    stopped_at += static_cast<char>(NextByte(ConsoleIn).byte);
  }
  EXPECT_EQ(stopped_at, expected);
  // The ^Z stays where it is.
  EXPECT_EQ(ConsoleIn.buffer[ConsoleIn.position], kEndOfInputMark);
  EXPECT_TRUE(SkipBlanks(ConsoleIn));
  EXPECT_TRUE(NextByte(ConsoleIn).end_of_input);
  for (const auto& call : console_.CallsOf(CallKind::kReadFile)) {
    EXPECT_EQ(call.size, kTextBufferSize);
  }
}

// A ^Z among blanks ends the input wherever it falls in a word.
TEST_F(TextInputTest, SkipBlanksFindsTheEndMarkInsideARunOfBlanks) {
  for (size_t before = 0; before < 20; ++before) {
    SCOPED_TRACE(before);
    ConsoleIn.mode = StreamMode::kClosed;
    console_.QueueInput(std::string(before, '\t') + "\x1A" +
                        std::string(20, ' ') + "x");
    EXPECT_TRUE(SkipBlanks(ConsoleIn));
    EXPECT_EQ(ConsoleIn.position, before);
  }
}

// The byte after the line SkipLine consumed, in inputs given as read chunks.
struct LineCase {
  const char* name;
  std::vector<std::string> chunks;
  std::string rest;  // what is left after SkipLine
};

class SkipLineTest : public TextInputTest,
                     public ::testing::WithParamInterface<LineCase> {};

TEST_P(SkipLineTest, ConsumesThroughTheLineEnd) {
  for (const std::string& chunk : GetParam().chunks) console_.QueueInput(chunk);
  SkipLine(ConsoleIn);
  EXPECT_EQ(ReadAll(), GetParam().rest);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkipLineTest,
    ::testing::Values(
        LineCase{"LineFeed", {"3 4\nx\n"}, "x\n"},
        LineCase{"CarriageReturnLineFeed", {"3 4\r\nx\r\n"}, "x\r\n"},
        LineCase{"LoneCarriageReturnIsConsumed", {"a\rb\ry\n", "z"}, "z"},
        LineCase{"CarriageReturnTwice", {"\r\r\nz"}, "z"},
        LineCase{"CarriageReturnAtEndOfRead", {"a\r", "\nz"}, "z"},
        LineCase{"CarriageReturnThenOtherRead", {"a\r", "b\nz"}, "z"},
        LineCase{"EmptyLine", {"\r\n3"}, "3"},
        LineCase{"EndWithoutLineEnd", {"abc"}, ""},
        LineCase{"EndAfterCarriageReturn", {"abc\r"}, ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// SkipLine passes the bytes before the LF several at a time: against the
// rule itself, taken a byte at a time with NextByte, the same rest of the
// input and the same reads, for an LF, a ^Z or the end at every place in a
// word and a buffer, after bytes of every other value (those one bit or a
// borrow away from LF and ^Z among them), in reads of every kind of size,
// with the line begun at several places of the buffer.
TEST_F(TextInputTest, SkipLineStopsWhereTheBytewiseRuleStops) {
  std::string other_bytes;
  for (int byte = 0; byte <= 0xFF; ++byte) {
    if (byte != '\n' && byte != kEndOfInputMark) {
      other_bytes += static_cast<char>(byte);
    }
  }
  struct Outcome {
    std::string rest;
    size_t reads;
    bool operator==(const Outcome&) const = default;
  };
  const auto run = [&](const std::string& input, size_t chunk, size_t taken,
                       void (*skip)(TextStream&)) {
    StartAfresh();
    for (size_t at = 0; at < input.size(); at += chunk) {
      console_.QueueInput(input.substr(at, chunk));
    }
    console_.QueueEnd();
    for (size_t i = 0; i < taken; ++i) NextByte(ConsoleIn);
    skip(ConsoleIn);
    const size_t reads = Reads();
    return Outcome{ReadAll(), reads};
  };
  const auto bytewise = [](TextStream& stream) {
    for (;;) {
      const NextByteResult next = NextByte(stream);
      if (next.end_of_input || next.byte == '\n') return;
    }
  };
  size_t next_other = 0;
  for (const char stop : {'\n', '\x1A', '\0'}) {  // '\0': no stop, the end
    for (size_t before = 0; before < 150; before += before < 40 ? 1 : 7) {
      std::string input;
      for (size_t i = 0; i < before; ++i) {
        input += other_bytes[next_other++ % other_bytes.size()];
      }
      if (stop != '\0') input += stop;
      // Enough after the stop that a read's end is not always near it.
      input += "\r" + other_bytes.substr(before % 64, 40) + "\n";
      for (const size_t chunk : {1, 7, 8, 9, 16, 31, 128}) {
        for (const size_t taken : {0, 1, 3, 8}) {
          if (taken > before) continue;
          SCOPED_TRACE(testing::Message()
                       << "stop " << int{stop} << ", " << before
                       << " bytes before, reads " << chunk << ", " << taken
                       << " taken first");
          EXPECT_EQ(run(input, chunk, taken, SkipLine),
                    run(input, chunk, taken, bytewise));
        }
      }
    }
  }
}

TEST_F(TextInputTest, SkipLineAtTheEndReturnsAtOnce) {
  console_.QueueEnd();
  SkipLine(ConsoleIn);
  SkipLine(ConsoleIn);
  EXPECT_EQ(Reads(), 1u);
}

TEST_F(TextInputTest, LineEndSplitAcrossReadsOnAConsole) {
  // The final wait: a lone CR typed inside the line does not end it.
  console_.QueueInput("3 4\r\n");
  console_.QueueInput("x\ry\n");
  SkipLine(ConsoleIn);
  EXPECT_EQ(Reads(), 1u);
  SkipLine(ConsoleIn);
  EXPECT_EQ(Reads(), 2u);
  EXPECT_EQ(ConsoleIn.position, ConsoleIn.end);
}

}  // namespace
}  // namespace nejvetsi::textio
