// Hardware faults and traps met by a child process on the run-time: the line
// a handler writes for each, and the report when the fault escapes.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <process.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct ChildResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

ChildResult RunChild(const std::string& arguments) {
  // Each test case runs in a process of its own, maybe at the same time as
  // the others: the files are named by the process.
#ifdef _WIN32
  const int pid = _getpid();
#else
  const int pid = getpid();
#endif
  const std::string stem =
      testing::TempDir() + "fault_child." + std::to_string(pid);
  const std::string out = stem + ".out";
  const std::string err = stem + ".err";
  std::string command;
#ifdef __SANITIZE_ADDRESS__
  // The sanitizer's own fault handlers would take the faults from the
  // program's handlers.
  command +=
      "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigill=0:"
      "handle_sigfpe=0:use_sigaltstack=0:detect_leaks=0 ";
#endif
  command +=
      std::string(FAULT_CHILD) + " " + arguments + " >" + out + " 2>" + err;
  const int status = std::system(command.c_str());
  ChildResult result;
#ifdef _WIN32
  // The command interpreter answers with the program's exit code itself.
  result.exit_code = status;
#else
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
#endif
  result.out = ReadFile(out);
  result.err = ReadFile(err);
  return result;
}

// '#' in a pattern stands for one uppercase hexadecimal digit.
bool MatchesPattern(const std::string& text, const std::string& pattern) {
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

const std::string kAddress(sizeof(void*) * 2, '#');
const std::string kZeros = std::string(sizeof(void*) * 2, '0');
const std::string kState = "control 1332 flags 0\n";

// The child's file name as a report names it.
#ifdef _WIN32
const std::string kChildModule = "fault_child.exe";
#else
const std::string kChildModule = "fault_child";
#endif

std::string AccessViolation(const std::string& access,
                            const std::string& accessed) {
  return "Access violation at address " + kAddress + " in module '" +
         kChildModule + "'. " + access + " of address " + accessed;
}

TEST(FaultTest, HandledFaultGivesTheHandlersLine) {
  struct Case {
    const char* name;
    std::string line;  // a pattern
    bool address_line;
  };
  const Case cases[] = {
      {"read_null", "EAccessViolation: " + AccessViolation("Read", kZeros),
       true},
      {"write_low",
       "EAccessViolation: " + AccessViolation("Write", kZeros.substr(2) + "10"),
       true},
      {"illegal_instruction", "EExternalException: External exception C000001D",
       true},
      {"divide_by_zero", "EDivByZero: Division by zero", true},
      {"stack_overflow", "EStackOverflow: Stack overflow", false},
      {"fp_trap", "EOverflow: Floating point overflow", false},
  };
  for (const Case& c : cases) {
    const ChildResult result = RunChild(std::string("handled ") + c.name);
    const std::string expected =
        c.line + "\n" + (c.address_line ? "address in function: yes\n" : "") +
        kState;
    EXPECT_TRUE(MatchesPattern(result.out, expected))
        << c.name << " wrote:\n"
        << result.out << result.err;
    EXPECT_EQ(result.exit_code, 0) << c.name;
  }
}

TEST(FaultTest, SecondFaultIsCaughtAsWellAsTheFirst) {
  for (const char* name : {"read_null", "divide_by_zero"}) {
    const ChildResult result = RunChild(std::string("handled ") + name + " 3");
    std::istringstream lines(result.out);
    std::string line;
    int caught = 0;
    while (std::getline(lines, line)) caught += line[0] == 'E';
    EXPECT_EQ(caught, 3) << name << ":\n" << result.out << result.err;
    EXPECT_EQ(result.exit_code, 0) << name;
  }
}

TEST(FaultTest, EscapedFaultIsReportedOnStandardErrorAndEndsWithOne) {
  struct Case {
    const char* name;
    const char* class_name;
    std::string message;  // a pattern
  };
  const Case cases[] = {
      {"read_null", "EAccessViolation", AccessViolation("Read", kZeros)},
      {"illegal_instruction", "EExternalException",
       "External exception C000001D"},
      {"divide_by_zero", "EDivByZero", "Division by zero"},
      {"stack_overflow", "EStackOverflow", "Stack overflow"},
      {"fp_trap", "EOverflow", "Floating point overflow"},
  };
  for (const Case& c : cases) {
    const ChildResult result = RunChild(std::string("escaped ") + c.name);
    const std::string expected = std::string("Exception ") + c.class_name +
                                 " in module " + kChildModule + " at " +
                                 kAddress + ".\r\n" + c.message + ".\r\n\r\n";
    EXPECT_TRUE(MatchesPattern(result.err, expected))
        << c.name << " reported:\n"
        << result.err;
    EXPECT_EQ(result.out, "") << c.name;
    EXPECT_EQ(result.exit_code, 1) << c.name;
  }
}

TEST(FaultTest, ReportShowsTheFaultAddressRelativeToItsModule) {
  const ChildResult result = RunChild("escaped read_null");
  const size_t digits = sizeof(void*) * 2;
  const size_t relative_at = result.err.find(" at ");
  const size_t absolute_at = result.err.find("at address ");
  ASSERT_NE(relative_at, std::string::npos) << result.err;
  ASSERT_NE(absolute_at, std::string::npos) << result.err;
  const uint64_t relative =
      std::stoull(result.err.substr(relative_at + 4, digits), nullptr, 16);
  const uint64_t absolute =
      std::stoull(result.err.substr(absolute_at + 11, digits), nullptr, 16);
  EXPECT_LT(relative, absolute);
  EXPECT_EQ((absolute - relative) % 4096, 0u)
      << "the difference is the module's start, a page boundary";
}

}  // namespace
