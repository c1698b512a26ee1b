// The byte operations of the streams allocate nothing: the program's
// allocation functions count every block they hand out.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/console_io.h"
#include "runtime/io_status.h"
#include "support/allocation_count.h"
#include "textio/text_input.h"
#include "textio/text_output.h"
#include "textio/text_stream.h"

namespace nejvetsi::textio {
namespace {

// Endless input of a fixed line; every write succeeds. Records nothing, so
// that any allocation counted is the streams' own.
class QuietConsole final : public platform::ConsoleServices {
 public:
  platform::Handle GetStdHandle(int32_t which) override { return -which; }
  platform::FileType GetFileType(platform::Handle) override {
    return platform::FileType::kChar;
  }
  bool ReadFile(platform::Handle, uint8_t* buffer, uint32_t size,
                uint32_t* bytes_read) override {
    static constexpr char kLine[] = "  3.25 \t 4\r\nx\ry\n";
    uint32_t count = 0;
    while (count < size && count < sizeof kLine - 1) {
      buffer[count] = static_cast<uint8_t>(kLine[count]);
      ++count;
    }
    *bytes_read = count;
    return true;
  }
  bool WriteFile(platform::Handle, const uint8_t*, uint32_t size,
                 uint32_t* bytes_written) override {
    *bytes_written = size;
    return true;
  }
  uint32_t GetLastError() override { return 0; }
  bool CloseHandle(platform::Handle) override { return true; }
};

TEST(NoAllocationTest, ByteOperationsAndTextWritesAllocateNothing) {
  QuietConsole console;
  platform::SetConsoleForTesting(&console);
  MarkConsoleStreamsClosed();
  const auto round = [] {
    SkipBlanks(ConsoleIn);
    NextByte(ConsoleIn);
    UnreadByte(ConsoleIn);
    SkipLine(ConsoleIn);
    WriteText(ConsoleOut, u"Nejvetsi z cisel \u010D\u20AC\U0001F600 ");
    WriteChar(ConsoleOut, u'x');
    PadSpaces(ConsoleOut, 150);
    EndLine(ConsoleOut);
    WriteText(ConsoleErr, std::u16string_view(u"long text ", 10));
    ForceFlush(ConsoleErr);
    CloseText(ConsoleOut);
  };
  for (const uint32_t code_page : {65001u, 20127u, 1250u}) {
    TextCodePage = code_page;
    // The first round may set up what it needs once: a code page's
    // conversion, and where thread-local storage is emulated (mingw-w64),
    // each thread-local variable's block at its first use.
    round();
    const uint64_t before = test_support::AllocationCount();
    for (int i = 0; i < 50; ++i) round();
    EXPECT_EQ(test_support::AllocationCount(), before) << code_page;
  }
  EXPECT_EQ(runtime::IoStatus, 0);
  MarkConsoleStreamsClosed();
  platform::SetConsoleForTesting(nullptr);
}

}  // namespace
}  // namespace nejvetsi::textio
