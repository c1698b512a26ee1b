// The console streams on the real POSIX services, each case in a child
// process whose standard handles are set up for it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/console_io.h"
#include "platform/process_entry.h"
#include "runtime/io_status.h"
#include "support/posix_pipe.h"
#include "textio/text_input.h"
#include "textio/text_output.h"
#include "textio/text_stream.h"

namespace nejvetsi::textio {
namespace {

using test_support::Pipe;
using test_support::ReadToEnd;

constexpr int kKilled = -1;

// Runs arrange (which sets up the child's descriptors), then the platform's
// start, then body in a child process; gives body's result (0 to 255), or
// kKilled when a signal ended the child.
int RunInChild(const std::function<void()>& arrange,
               const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    // The default action, so that the start must be what saves the child.
    signal(SIGPIPE, SIG_DFL);
    arrange();
    platform::StartPlatform();
    platform::SetConsoleForTesting(nullptr);
    MarkConsoleStreamsClosed();
    runtime::IoStatus = 0;
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : kKilled;
}

void Replace(int fd, int with) {
  dup2(with, fd);
  close(with);
}

int ReadAByte() {
  NextByte(ConsoleIn);
  return runtime::IoStatus;
}

int WriteAndClose() {
  WriteText(ConsoleOut, u"Zadej 2 cisla: ");
  FlushText(ConsoleOut);
  EndLine(ConsoleOut);
  CloseText(ConsoleOut);
  return runtime::IoStatus;
}

TEST(PosixStreamsTest, DirectoryAsStandardInputFailsToRead) {
  const int code = RunInChild(
      [] { Replace(0, open("/tmp", O_RDONLY | O_DIRECTORY)); }, ReadAByte);
  EXPECT_EQ(code, 1);  // EISDIR
}

TEST(PosixStreamsTest, HandleMissingAtEntryStaysMissing) {
  // A file opened after the start takes the number of the missing handle;
  // it must not pass for standard input or output.
  EXPECT_EQ(RunInChild([] { close(0); },
                       [] {
                         open("/dev/null", O_RDONLY);
                         return ReadAByte();
                       }),
            104);
  EXPECT_EQ(RunInChild([] { close(1); },
                       [] {
                         open("/dev/null", O_WRONLY);
                         WriteText(ConsoleOut, u"x");
                         return runtime::IoStatus;
                       }),
            105);
}

TEST(PosixStreamsTest, GoneReaderIsAnErrorNotADeath) {
  Pipe pipe;
  pipe.CloseRead();
  const int code =
      RunInChild([&] { Replace(1, pipe.write_end()); }, WriteAndClose);
  EXPECT_EQ(code, 232);
}

TEST(PosixStreamsTest, NullDeviceIsACharacterDevice) {
  EXPECT_EQ(RunInChild([] { Replace(1, open("/dev/null", O_WRONLY)); },
                       [] {
                         WriteText(ConsoleOut, u"");
                         return ConsoleOut.flush_writes_through ? 0 : 1;
                       }),
            0);
}

TEST(PosixStreamsTest, PipesCarryTheDialogueBytes) {
  Pipe input;
  Pipe output;
  ASSERT_EQ(write(input.write_end(), "3 4\r\nrest", 9), 9);
  input.CloseWrite();
  const int code = RunInChild(
      [&] {
        close(output.read_end());
        Replace(0, input.read_end());
        Replace(1, output.write_end());
      },
      [] {
        WriteText(ConsoleOut, u"prompt ");
        FlushText(ConsoleOut);
        SkipLine(ConsoleIn);
        std::u16string rest;
        for (NextByteResult next = NextByte(ConsoleIn); !next.end_of_input;
             next = NextByte(ConsoleIn)) {
          rest += static_cast<char16_t>(next.byte);
        }
        WriteText(ConsoleOut, rest);
        EndLine(ConsoleOut);
        CloseText(ConsoleOut);
        return runtime::IoStatus;
      });
  input.CloseRead();
  output.CloseWrite();
  const std::string written = ReadToEnd(output.read_end());
  EXPECT_EQ(code, 0);
  EXPECT_EQ(written, "prompt rest\r\n");
}

}  // namespace
}  // namespace nejvetsi::textio
