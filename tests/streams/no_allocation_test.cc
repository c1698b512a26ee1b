// The byte operations of the streams allocate nothing: the program's
// allocation functions count every block they hand out.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/console_io.h"
#include "runtime/io_status.h"
#include "runtime/memory.h"
#include "textio/text_input.h"
#include "textio/text_output.h"
#include "textio/text_stream.h"

namespace nejvetsi::textio {
namespace {

// Endless input of a fixed line; every write succeeds. Records nothing, so
// that any allocation counted is the streams' own.
class QuietConsole : public platform::ConsoleServices {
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
  for (const uint32_t code_page : {65001u, 20127u, 1250u}) {
    TextCodePage = code_page;
    // The first conversion into a code page may set up what it needs once.
    WriteText(ConsoleOut, u"\u010D");
    const uint64_t before = runtime::AllocationCount();
    for (int round = 0; round < 50; ++round) {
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
    }
    EXPECT_EQ(runtime::AllocationCount(), before) << code_page;
  }
  EXPECT_EQ(runtime::IoStatus, 0);
  MarkConsoleStreamsClosed();
  platform::SetConsoleForTesting(nullptr);
}

}  // namespace
}  // namespace nejvetsi::textio
