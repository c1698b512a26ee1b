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
#include "textio/text_stream.h"

namespace nejvetsi::textio {
namespace {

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
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  const int code = RunInChild([&] { Replace(1, fds[1]); }, WriteAndClose);
  close(fds[1]);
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
  int input[2];
  int output[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(output), 0);
  ASSERT_EQ(write(input[1], "3 4\r\nrest", 9), 9);
  close(input[1]);
  const int code = RunInChild(
      [&] {
        close(output[0]);
        Replace(0, input[0]);
        Replace(1, output[1]);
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
  close(input[0]);
  close(output[1]);
  std::string written;
  char buffer[256];
  ssize_t got;
  while ((got = read(output[0], buffer, sizeof buffer)) > 0) {
    written.append(buffer, static_cast<size_t>(got));
  }
  close(output[0]);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(written, "prompt rest\r\n");
}

}  // namespace
}  // namespace nejvetsi::textio
