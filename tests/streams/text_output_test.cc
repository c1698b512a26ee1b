// Output: when bytes reach the system, in what pieces, and what a failure
// loses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/io_status.h"
#include "support/fake_console_fixture.h"
#include "textio/text_input.h"
#include "textio/text_output.h"
#include "textio/text_stream.h"

namespace nejvetsi::textio {
namespace {

using platform::FileType;
using runtime::IoStatus;
using test_support::CallKind;
using test_support::FakeConsoleTest;
using test_support::kFakeStdOut;

void PutString(TextStream& stream, const std::string& bytes) {
  PutBytes(stream, reinterpret_cast<const uint8_t*>(bytes.data()),
           bytes.size());
}

// Distinct bytes, so that a misplaced or repeated piece shows.
std::string Pattern(size_t count, size_t offset = 0) {
  std::string bytes;
  for (size_t i = 0; i < count; ++i) {
    bytes += static_cast<char>('!' + (offset + i) % 90);
  }
  return bytes;
}

class TextOutputTest : public FakeConsoleTest {
 protected:
  void OnPipe() { console_.SetAllFileTypes(FileType::kPipe); }
};

TEST_F(TextOutputTest, ConsolePromptIsWrittenBeforeTheFirstRead) {
  console_.QueueInput("3 4\r\n");
  WriteText(ConsoleOut, u"Zadej 2 cisla: ");
  FlushText(ConsoleOut);
  NextByte(ConsoleIn);
  WriteText(ConsoleOut, u"Nejvetsi");
  WriteChar(ConsoleOut, u' ');
  EndLine(ConsoleOut);
  EXPECT_EQ(console_.Trace(),
            "GetStdHandle(-11)=11 GetFileType(11)=char "
            "WriteFile(11,\"Zadej 2 cisla: \") "
            "GetStdHandle(-10)=10 ReadFile(10,128)=\"3 4\\r\\n\" "
            "WriteFile(11,\"Nejvetsi \\r\\n\")");
}

TEST_F(TextOutputTest, FileOrPipeWaitsForCloseTextThenOneWrite) {
  for (const FileType type : {FileType::kPipe, FileType::kDisk}) {
    console_.ClearCalls();
    MarkConsoleStreamsClosed();
    console_.SetAllFileTypes(type);
    console_.QueueInput("3 4\r\n");
    WriteText(ConsoleOut, u"Zadej 2 cisla: ");
    FlushText(ConsoleOut);
    SkipLine(ConsoleIn);
    WriteText(ConsoleOut, u"Nejvetsi");
    EndLine(ConsoleOut);
    EXPECT_EQ(console_.CountOf(CallKind::kWriteFile), 0u);
    CloseText(ConsoleOut);
    EXPECT_EQ(console_.Writes(kFakeStdOut),
              std::vector<std::string>{"Zadej 2 cisla: Nejvetsi\r\n"});
    EXPECT_EQ(console_.CountOf(CallKind::kCloseHandle), 0u);
    EXPECT_EQ(ConsoleOut.mode, StreamMode::kOutput);
    EXPECT_EQ(IoStatus, 0);
  }
}

// Each full buffer goes out at once, in one write of exactly 128 bytes; a
// buffer filled exactly is not kept for the next write.
struct Filling {
  std::vector<size_t> puts;           // sizes of successive PutBytes
  std::vector<uint32_t> write_sizes;  // the writes they cause
  uint32_t waiting;                   // bytes left in the buffer
};

class BufferFillingTest : public TextOutputTest,
                          public ::testing::WithParamInterface<Filling> {};

TEST_P(BufferFillingTest, HandsOverEachFullBuffer) {
  OnPipe();
  const Filling& c = GetParam();
  std::string all;
  for (const size_t size : c.puts) {
    const std::string bytes = Pattern(size, all.size());
    PutString(ConsoleOut, bytes);
    all += bytes;
  }
  std::vector<uint32_t> sizes;
  for (const auto& call : console_.CallsOf(CallKind::kWriteFile)) {
    sizes.push_back(call.size);
  }
  EXPECT_EQ(sizes, c.write_sizes);
  EXPECT_EQ(ConsoleOut.position, c.waiting);
  CloseText(ConsoleOut);
  EXPECT_EQ(console_.Output(), all);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BufferFillingTest,
    ::testing::Values(Filling{{200}, {128}, 72}, Filling{{128}, {128}, 0},
                      Filling{{127}, {}, 127}, Filling{{127, 1}, {128}, 0},
                      Filling{{256}, {128, 128}, 0},
                      Filling{{100, 100, 100}, {128, 128}, 44},
                      Filling{{0}, {}, 0},
                      // Every size up to 17 bytes, each copied its own way,
                      // one of them filling the buffer exactly.
                      Filling{{2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 3, 6, 10, 11,
                               12, 13},
                              {128},
                              13}));

TEST_F(TextOutputTest, FailedWriteSetsSystemCodeAndDropsTheRest) {
  OnPipe();
  console_.FailWrite(0, test_support::kErrorDiskFull);
  PutString(ConsoleOut, Pattern(300));
  EXPECT_EQ(IoStatus, 112);
  EXPECT_EQ(console_.CountOf(CallKind::kWriteFile), 1u);
  EXPECT_EQ(ConsoleOut.position, 0u);

  // The stream stays open with an empty buffer; the next bytes go out alone.
  PutString(ConsoleOut, "ab");
  ForceFlush(ConsoleOut);
  EXPECT_EQ(console_.Output(), "ab");
  EXPECT_EQ(console_.CountOf(CallKind::kGetStdHandle), 1u);
  EXPECT_EQ(IoStatus, 112);  // nothing here clears a pending code
}

TEST_F(TextOutputTest, FailedFlushSetsCodeAndEmptiesBuffer) {
  console_.FailWrite(0, test_support::kErrorNoData);
  WriteText(ConsoleOut, u"lost");
  FlushText(ConsoleOut);
  EXPECT_EQ(IoStatus, 232);
  EXPECT_EQ(ConsoleOut.position, 0u);
  WriteText(ConsoleOut, u"kept");
  EndLine(ConsoleOut);
  EXPECT_EQ(console_.Output(), "kept\r\n");
}

TEST_F(TextOutputTest, ForceFlushWritesOnAnyKindAndOnlyWhenBytesWait) {
  OnPipe();
  ForceFlush(ConsoleOut);  // not open: nothing, no code
  WriteText(ConsoleOut, u"abc");
  ForceFlush(ConsoleOut);
  ForceFlush(ConsoleOut);
  EXPECT_EQ(console_.Writes(kFakeStdOut), std::vector<std::string>{"abc"});
  EXPECT_EQ(IoStatus, 0);
}

TEST_F(TextOutputTest, FlushOfInputOrClosedStreamDoesNothing) {
  console_.QueueInput("x");
  NextByte(ConsoleIn);
  FlushText(ConsoleIn);
  ForceFlush(ConsoleIn);
  FlushText(ConsoleErr);
  EXPECT_EQ(console_.CountOf(CallKind::kWriteFile), 0u);
  EXPECT_EQ(IoStatus, 0);
}

TEST_F(TextOutputTest, CloseTextByModeAndStream) {
  // Not open: 103, except standard input, which sets nothing.
  CloseText(ConsoleIn);
  EXPECT_EQ(IoStatus, 0);
  CloseText(ConsoleOut);
  EXPECT_EQ(IoStatus, 103);
  IoStatus = 0;
  CloseText(ConsoleErr);
  EXPECT_EQ(IoStatus, 103);
  EXPECT_TRUE(console_.calls().empty());

  // Open: input is left alone; output hands over what waits, once.
  IoStatus = 0;
  console_.QueueInput("x");
  NextByte(ConsoleIn);
  OnPipe();
  WriteText(ConsoleErr, u"err");
  CloseText(ConsoleIn);
  CloseText(ConsoleErr);
  CloseText(ConsoleErr);
  EXPECT_EQ(console_.ErrorOutput(), "err");
  EXPECT_EQ(console_.CountOf(CallKind::kWriteFile), 1u);
  EXPECT_EQ(console_.CountOf(CallKind::kCloseHandle), 0u);
  EXPECT_EQ(ConsoleIn.mode, StreamMode::kInput);
  EXPECT_EQ(IoStatus, 0);

  console_.FailWrites(test_support::kErrorDiskFull);
  WriteText(ConsoleErr, u"x");
  CloseText(ConsoleErr);
  EXPECT_EQ(IoStatus, 112);
}

TEST_F(TextOutputTest, PadSpacesInRunsOfSixtyFour) {
  OnPipe();
  for (const int32_t count : {-5, 0, 1, 63, 64, 65, 128, 129, 300}) {
    console_.ClearCalls();
    MarkConsoleStreamsClosed();
    IoStatus = 0;
    PadSpaces(ConsoleOut, count);
    CloseText(ConsoleOut);
    EXPECT_EQ(console_.Output(), std::string(count > 0 ? count : 0, ' '))
        << count;
    if (count <= 0) {
      EXPECT_TRUE(console_.calls().empty()) << count;
    }
  }
}

TEST_F(TextOutputTest, PadSpacesStopsAfterARunWhenACodeIsPending) {
  OnPipe();
  // The second run fills the buffer and its write fails: no third run.
  console_.FailWrite(0, test_support::kErrorDiskFull);
  PadSpaces(ConsoleOut, 200);
  EXPECT_EQ(IoStatus, 112);
  EXPECT_EQ(ConsoleOut.position, 0u);
  EXPECT_EQ(console_.CountOf(CallKind::kWriteFile), 1u);

  // A code pending from before stops it after the first run as well.
  IoStatus = 106;
  PadSpaces(ConsoleOut, 100);
  EXPECT_EQ(ConsoleOut.position, 64u);
  // The last run of at most 64 is not checked beforehand.
  PadSpaces(ConsoleOut, 10);
  EXPECT_EQ(ConsoleOut.position, 74u);
}

TEST_F(TextOutputTest, WriteOperationsReturnTheirStream) {
  EXPECT_EQ(&WriteText(ConsoleErr, u"a"), &ConsoleErr);
  EXPECT_EQ(&WriteChar(ConsoleErr, u'b'), &ConsoleErr);
  EXPECT_EQ(&EndLine(ConsoleErr), &ConsoleErr);
  EXPECT_EQ(console_.ErrorOutput(), "ab\r\n");
}

// Text becomes bytes of the text code page.
struct Conversion {
  uint32_t code_page;
  std::u16string text;
  std::string bytes;
};

class WriteTextConversionTest
    : public TextOutputTest,
      public ::testing::WithParamInterface<Conversion> {};

TEST_P(WriteTextConversionTest, WritesBytesOfTextCodePage) {
  const Conversion& c = GetParam();
  TextCodePage = c.code_page;
  WriteText(ConsoleOut, c.text);
  FlushText(ConsoleOut);
  EXPECT_EQ(console_.Output(), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteTextConversionTest,
    ::testing::Values(Conversion{65001, u"Zadej 2 cisla: ", "Zadej 2 cisla: "},
                      Conversion{65001, u"\u010Dau \u20AC",
                                 "\xC4\x8D"
                                 "au \xE2\x82\xAC"},
                      Conversion{65001, u"\U0001F600", "\xF0\x9F\x98\x80"},
                      Conversion{1250, u"\u010Dau",
                                 "\xE8"
                                 "au"}));

// What a code page lacks becomes the system's substitute: "?" on POSIX;
// on Windows its best fit where it has one, and U+FFFD for an unpaired
// surrogate in UTF-8.
#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(
    Substitutes, WriteTextConversionTest,
    ::testing::Values(Conversion{65001, u"a\xD800z", "a\xEF\xBF\xBDz"},
                      Conversion{20127, u"Nejv\u011Bt\u0161\u00ED", "Nejvetsi"},
                      Conversion{20127, u"\U0001F600!",
                                 "?"
                                 "?!"},
                      Conversion{1252, u"\u010Dau \u20AC", "cau \x80"}));
#else
INSTANTIATE_TEST_SUITE_P(
    Substitutes, WriteTextConversionTest,
    ::testing::Values(Conversion{65001, u"a\xD800z", "a?z"},
                      Conversion{20127, u"Nejv\u011Bt\u0161\u00ED", "Nejv?t??"},
                      Conversion{20127, u"\U0001F600!", "?!"},
                      Conversion{1252, u"\u010Dau \u20AC", "?au \x80"}));
#endif

TEST_F(TextOutputTest, WriteCharConvertsOneCharacter) {
  WriteChar(ConsoleOut, u'\u00E9');
  WriteChar(ConsoleOut, u'x');
  EndLine(ConsoleOut);
  EXPECT_EQ(console_.Output(), "\xC3\xA9x\r\n");
}

TEST_F(TextOutputTest, LongTextIsConvertedWhole) {
  OnPipe();
  // Pieces of any size must not split the pair of U+1F600 or lose a unit.
  std::u16string text;
  std::string expected;
  for (int i = 0; i < 300; ++i) {
    text += i % 7 == 0 ? u"\U0001F600" : u"\u20ACa";
    expected += i % 7 == 0 ? "\xF0\x9F\x98\x80"
                           : "\xE2\x82\xAC"
                             "a";
  }
  for (size_t prefix = 0; prefix < 4; ++prefix) {
    console_.ClearCalls();
    MarkConsoleStreamsClosed();
    const std::u16string shifted = std::u16string(prefix, u'.') + text;
    WriteText(ConsoleOut, shifted);
    CloseText(ConsoleOut);
    EXPECT_EQ(console_.Output(), std::string(prefix, '.') + expected) << prefix;
  }
}

// Short texts written at every filling of the buffer, some straight into it
// and some through the pieces: each full buffer still goes out at once, and
// no byte is lost or moved.
TEST_F(TextOutputTest, ShortTextsAtEveryFillingOfTheBuffer) {
  OnPipe();
  std::string expected;
  for (size_t length = 1; expected.size() < 2000; length = length % 50 + 1) {
    std::u16string text;
    for (size_t i = 0; i < length; ++i) {
      const bool euro = (expected.size() + i) % 5 == 0;
      text += euro ? u'\u20AC' : static_cast<char16_t>(u'a' + i % 26);
      expected += euro ? "\xE2\x82\xAC" : std::string(1, 'a' + i % 26);
    }
    WriteText(ConsoleOut, text);
    EXPECT_EQ(ConsoleOut.position, expected.size() % kTextBufferSize);
  }
  for (const auto& call : console_.CallsOf(CallKind::kWriteFile)) {
    EXPECT_EQ(call.size, kTextBufferSize);
  }
  CloseText(ConsoleOut);
  EXPECT_EQ(console_.Output(), expected);
}

TEST_F(TextOutputTest, FailedWriteDropsTheRestOfALongText) {
  OnPipe();
  console_.FailWrite(0, test_support::kErrorDiskFull);
  WriteText(ConsoleOut, std::u16string(1000, u'x'));
  EXPECT_EQ(console_.CountOf(CallKind::kWriteFile), 1u);
  EXPECT_EQ(ConsoleOut.position, 0u);
  EXPECT_EQ(IoStatus, 112);
}

}  // namespace
}  // namespace nejvetsi::textio
