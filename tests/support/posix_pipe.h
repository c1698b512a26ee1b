// POSIX pipes for tests on real descriptors.
//
//   Pipe pipe;                       both ends open, closed at scope end
//   pipe.CloseWrite();               the reader then meets the end
//   ReadToEnd(pipe.read_end())       every byte up to the end (or an error)
#ifndef NEJVETSI_TESTS_SUPPORT_POSIX_PIPE_H_
#define NEJVETSI_TESTS_SUPPORT_POSIX_PIPE_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace nejvetsi::test_support {

class Pipe {
 public:
  Pipe() { EXPECT_EQ(pipe(fds_), 0); }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int read_end() const { return fds_[0]; }
  int write_end() const { return fds_[1]; }
  void CloseRead() { CloseEnd(0); }
  void CloseWrite() { CloseEnd(1); }

 private:
  void CloseEnd(int end) {
    if (fds_[end] >= 0) close(fds_[end]);
    fds_[end] = -1;
  }
  int fds_[2] = {-1, -1};
};

inline std::string ReadToEnd(int fd) {
  std::string bytes;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) {
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

}  // namespace nejvetsi::test_support

#endif  // NEJVETSI_TESTS_SUPPORT_POSIX_PIPE_H_
