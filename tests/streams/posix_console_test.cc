// The POSIX console services on real descriptors: kinds of handle, reads and
// writes with their errors, and the code-page names of character sets.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/console_io.h"
#include "platform/posix/charset_name.h"
#include "platform/posix/windows_error.h"
#include "platform/process_entry.h"
#include "support/posix_pipe.h"

namespace nejvetsi::platform {
namespace {

using test_support::Pipe;
using test_support::ReadToEnd;

class PosixConsoleTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. The write to a gone reader depends on it, since
  // SIGPIPE would by default end the whole test program.
  static void SetUpTestSuite() { StartPlatform(); }
  ConsoleServices& console_ = SystemConsole();
};

TEST_F(PosixConsoleTest, FileTypeFromFstat) {
  Pipe pipe;
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  char file_name[] = "/tmp/nejvetsi_file_type_XXXXXX";
  const int file = mkstemp(file_name);
  ASSERT_GE(file, 0);
  // The open descriptor keeps the file alive without its name, so nothing stays in /tmp even if a
  // later check fails.
  unlink(file_name);
  const int null_device = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const int directory = open("/tmp", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Duplicating and closing gives a number that was valid a moment ago. Nothing may open a
  // descriptor before it is used, because the system hands out the lowest free number again.
  const int closed = dup(file);
  close(closed);

  const struct {
    const char* name;
    Handle handle;
    FileType type;
  } cases[] = {
      {"pipe", pipe.read_end(), FileType::kPipe},
      {"socket", sockets[0], FileType::kPipe},
      {"regular file", file, FileType::kDisk},
      {"/dev/null", null_device, FileType::kChar},
      {"directory", directory, FileType::kUnknown},
      {"closed descriptor", closed, FileType::kUnknown},
      {"invalid handle", kInvalidHandle, FileType::kUnknown},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(console_.GetFileType(c.handle), c.type) << c.name;
  }
  for (const int fd : {sockets[0], sockets[1], file, null_device, directory}) {
    close(fd);
  }
}

TEST_F(PosixConsoleTest, PipeReadTakesAtMostSizeInOneRead) {
  Pipe pipe;
  uint32_t count = 0;
  ASSERT_TRUE(console_.WriteFile(pipe.write_end(),
                                 reinterpret_cast<const uint8_t*>("0123456789"),
                                 10, &count));
  EXPECT_EQ(count, 10u);
  uint8_t buffer[16] = {};
  ASSERT_TRUE(console_.ReadFile(pipe.read_end(), buffer, 4, &count));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), count), "0123");
  // Six bytes are left and the write end is still open, so a read that tried to fill all 16 would
  // block here.
  ASSERT_TRUE(console_.ReadFile(pipe.read_end(), buffer, 16, &count));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), count), "456789");
  pipe.CloseWrite();
  // With the writer gone, the end of input is a successful read of zero bytes, not an error.
  ASSERT_TRUE(console_.ReadFile(pipe.read_end(), buffer, 16, &count));
  EXPECT_EQ(count, 0u);
}

TEST_F(PosixConsoleTest, FailedReadsGiveWindowsCodes) {
  const int directory = open("/tmp", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  const int closed = dup(directory);
  close(closed);
  const struct {
    const char* name;
    Handle handle;
    uint32_t code;
  } cases[] = {
      {"directory", directory, 1},
      {"closed descriptor", closed, 6},
  };
  for (const auto& c : cases) {
    uint8_t buffer[8];
    // Starts at a value no read into 8 bytes can give, so the check for 0 proves that the failing
    // call sets the count itself.
    uint32_t count = 99;
    EXPECT_FALSE(console_.ReadFile(c.handle, buffer, sizeof buffer, &count))
        << c.name;
    EXPECT_EQ(count, 0u) << c.name;
    EXPECT_EQ(console_.GetLastError(), c.code) << c.name;
  }
  close(directory);
}

// The write runs in the test process itself, without a child to take the signal. The expected 232
// is what EPIPE maps to in ErrnoMapping below.
TEST_F(PosixConsoleTest, WriteToGoneReaderFailsWithNoDataAndDoesNotKill) {
  Pipe pipe;
  pipe.CloseRead();
  uint32_t count = 99;
  EXPECT_FALSE(console_.WriteFile(
      pipe.write_end(), reinterpret_cast<const uint8_t*>("x"), 1, &count));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(console_.GetLastError(), 232u);
}

TEST_F(PosixConsoleTest, NonBlockingReadWaitsForData) {
  Pipe pipe;
  ASSERT_EQ(fcntl(pipe.read_end(), F_SETFL, O_NONBLOCK), 0);
  std::thread writer([&pipe] {
    // The delay lets the read find the pipe empty first. A plain read of a non-blocking descriptor
    // would then fail with EAGAIN, which must turn into waiting here.
    usleep(20000);
    EXPECT_EQ(write(pipe.write_end(), "late", 4), 4);
  });
  uint8_t buffer[8];
  uint32_t count = 0;
  EXPECT_TRUE(
      console_.ReadFile(pipe.read_end(), buffer, sizeof buffer, &count));
  writer.join();
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), count), "late");
}

TEST_F(PosixConsoleTest, NonBlockingWriteLargerThanThePipeIsWrittenWhole) {
  Pipe pipe;
  ASSERT_EQ(fcntl(pipe.write_end(), F_SETFL, O_NONBLOCK), 0);
  // One mebibyte is more than a pipe holds by default, so the write can finish only in parts,
  // while the reader thread drains the other end.
  std::string data(1 << 20, '\0');
  // The pattern repeats after 256 bytes, so a lost or doubled piece of most lengths shifts what
  // follows and shows in the comparison.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  std::string received;
  std::thread reader([&] { received = ReadToEnd(pipe.read_end()); });
  uint32_t count = 0;
  EXPECT_TRUE(console_.WriteFile(pipe.write_end(),
                                 reinterpret_cast<const uint8_t*>(data.data()),
                                 static_cast<uint32_t>(data.size()), &count));
  EXPECT_EQ(count, data.size());
  // Must come before the join: ReadToEnd returns only once the write end is closed.
  pipe.CloseWrite();
  reader.join();
  // Comparing inside EXPECT_TRUE keeps a failure from printing both megabyte strings.
  EXPECT_TRUE(received == data);
}

// Signals without SA_RESTART, sent while a read or write blocks, make the
// call fail with EINTR or return a partial count; neither may reach the
// caller.
class InterruptingSignals {
 public:
  // Signals go to the thread that constructs the object, so it must be the one that makes the
  // blocking call.
  InterruptingSignals() : target_(pthread_self()) {
    struct sigaction action = {};
    // The handler does nothing but has to exist: the default action of SIGUSR1 ends the process,
    // and an ignored signal interrupts no call. The zeroed flags leave SA_RESTART out.
    action.sa_handler = [](int) {};
    sigaction(SIGUSR1, &action, &saved_);
  }
  ~InterruptingSignals() { sigaction(SIGUSR1, &saved_, nullptr); }
  void Send(int times) {
    for (int i = 0; i < times; ++i) {
      pthread_kill(target_, SIGUSR1);
      // Pending signals of one kind merge into one, so the pause gives each time to be delivered
      // separately.
      usleep(2000);
    }
  }

 private:
  pthread_t target_;
  struct sigaction saved_;
};

TEST_F(PosixConsoleTest, InterruptedReadAndWriteCarryOn) {
  InterruptingSignals signals;
  {
    Pipe pipe;
    std::thread writer([&] {
      // Sent before the write, so that the signals arrive while the main thread waits on an empty
      // pipe.
      signals.Send(5);
      EXPECT_EQ(write(pipe.write_end(), "ok", 2), 2);
    });
    uint8_t buffer[8];
    uint32_t count = 0;
    EXPECT_TRUE(
        console_.ReadFile(pipe.read_end(), buffer, sizeof buffer, &count));
    writer.join();
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), count), "ok");
  }
  {
    Pipe pipe;
    const std::string data(1 << 20, 'w');
    std::string received;
    std::thread reader([&] {
      // Sent before any draining, so the writer is stuck on a full pipe with part of the data
      // already accepted, which is where an interrupted write returns a partial count.
      signals.Send(5);
      received = ReadToEnd(pipe.read_end());
    });
    uint32_t count = 0;
    EXPECT_TRUE(console_.WriteFile(
        pipe.write_end(), reinterpret_cast<const uint8_t*>(data.data()),
        static_cast<uint32_t>(data.size()), &count));
    pipe.CloseWrite();
    reader.join();
    EXPECT_EQ(count, data.size());
    EXPECT_TRUE(received == data);
  }
}

TEST_F(PosixConsoleTest, CloseHandleClosesTheDescriptor) {
  const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(console_.CloseHandle(fd));
  // Asks the system directly: F_GETFD fails only if the number is no longer open. The second close
  // then fails with 6, the code for EBADF.
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
  EXPECT_FALSE(console_.CloseHandle(fd));
  EXPECT_EQ(console_.GetLastError(), 6u);
}

// Several errors may share a code: EACCES and EPERM both give 5, while EMFILE, ENOTTY and even 0
// give 31.
TEST(WindowsErrorTest, ErrnoMapping) {
  const struct {
    int error;
    uint32_t code;
  } cases[] = {
      {EISDIR, 1},  {ENOENT, 2}, {EACCES, 5},  {EPERM, 5},    {EBADF, 6},
      {ENOMEM, 8},  {EROFS, 19}, {EINVAL, 87}, {ENOSPC, 112}, {EFBIG, 223},
      {EPIPE, 232}, {EIO, 1117}, {EMFILE, 31}, {ENOTTY, 31},  {0, 31},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(posix::WindowsErrorFromErrno(c.error), c.code) << c.error;
  }
}

TEST(CharsetNameTest, CodePageOfLocaleCharset) {
  const struct {
    const char* name;
    uint32_t code_page;
  } cases[] = {
      {"UTF-8", 65001},
      {"utf8", 65001},
      // UTF-8's usual spellings are told apart from their near misses.
      {"Utf_8", 65001},
      {"U-TF8", 65001},
      {"UTF+8", 20127},
      {"UTF.8", 20127},
      {"UTF-9", 20127},
      {"UTF-16", 20127},
      {"UTZ-8", 20127},
      {"UTF", 20127},
      {"ANSI_X3.4-1968", 20127},
      {"ASCII", 20127},
      {"ISO-8859-1", 28591},
      {"ISO-8859-2", 28592},
      {"iso88592", 28592},
      {"ISO-8859-15", 28605},
      {"CP1250", 1250},
      {"windows-1252", 1252},
      {"KOI8-R", 20127},
      {"EUC-JP", 20127},
      {"", 20127},
      {"UTF-8-and-much-longer-than-any", 20127},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(posix::CodePageFromCharsetName(c.name), c.code_page) << c.name;
  }
}

}  // namespace
}  // namespace nejvetsi::platform
