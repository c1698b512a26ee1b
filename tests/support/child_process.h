// Running a child program of the tests and seeing how it ended: its exit
// code and all it wrote on standard output and standard error, with standard
// input at its end.
#ifndef NEJVETSI_TESTS_SUPPORT_CHILD_PROCESS_H_
#define NEJVETSI_TESTS_SUPPORT_CHILD_PROCESS_H_

#include <gtest/gtest.h>
#ifdef _WIN32
#include <process.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/emulator.h"

namespace nejvetsi::test_support {

struct ChildResult {
  int exit_code = -1;  // -1 when the child did not exit by itself
  std::string out;
  std::string err;
};

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The exit code of a child that RunChild stopped at its time limit.
inline constexpr int kChildTimedOut = 124;

// Runs program with arguments (words for the shell, or on Windows for the
// command interpreter, which wants program as a Windows path), under the
// build's emulator where there is one. The child's
// faults are its own business: under AddressSanitizer its handlers of fatal
// signals are switched off so that the program's own take them.
//
// With a time limit (POSIX), a child still running after that many seconds
// is stopped (TERM, then KILL a second later) and the result's exit code is
// kChildTimedOut: a hang fails at once instead of at the test's timeout.
inline ChildResult RunChild(const std::string& program,
                            const std::string& arguments,
                            int time_limit_seconds = 0) {
  // Each test case may run in a process of its own at the same time as the
  // others: the files are named by the process.
#ifdef _WIN32
  const int pid = _getpid();
  const char* const no_input = " <NUL";
#else
  const int pid = getpid();
  const char* const no_input = " </dev/null";
#endif
  const std::string stem = testing::TempDir() + "child." + std::to_string(pid);
  const std::string out = stem + ".out";
  const std::string err = stem + ".err";
  std::string command;
#ifdef __SANITIZE_ADDRESS__
  // And no fake frames for use-after-return checking (on by default from
  // GCC 13's run-time on): a child's frames stay on its real stack, so that
  // a stack overflow faults in the child's own code and not, now and then,
  // in the run-time's allocator of fake frames, which is no code of the
  // program's.
  command +=
      "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigill=0:"
      "handle_sigfpe=0:use_sigaltstack=0:detect_leaks=0:"
      "detect_stack_use_after_return=0 ";
#endif
#ifndef _WIN32
  if (time_limit_seconds > 0) {
    command += "timeout -k 1 " + std::to_string(time_limit_seconds) + " ";
  }
#else
  (void)time_limit_seconds;
#endif
  if (UnderEmulator()) command += std::string(kEmulator) + " ";
  command += program + " " + arguments + " >" + out + " 2>" + err + no_input;
  const int status = std::system(command.c_str());
  ChildResult result;
#ifdef _WIN32
  // The command interpreter answers with the program's exit code itself.
  result.exit_code = status;
#else
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
#endif
  result.out = ReadWholeFile(out);
  result.err = ReadWholeFile(err);
  std::remove(out.c_str());
  std::remove(err.c_str());
  return result;
}

// '#' in a pattern stands for one uppercase hexadecimal digit.
inline bool MatchesPattern(const std::string& text,
                           const std::string& pattern) {
  if (text.size() != pattern.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (pattern[i] == '#') {
      if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    } else if (c != pattern[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace nejvetsi::test_support

#endif  // NEJVETSI_TESTS_SUPPORT_CHILD_PROCESS_H_
