// Every row of the exit-code table, reached by a child program on the
// run-time, with what it writes on both standard handles.
#include <gtest/gtest.h>

#include <string>

#include "support/child_process.h"

namespace {

// The child's file name as a report names it.
#ifdef _WIN32
const std::string kChildModule = "process_child.exe";
#else
const std::string kChildModule = "process_child";
#endif

using nejvetsi::test_support::ChildResult;
using nejvetsi::test_support::MatchesPattern;

ChildResult RunChild(const std::string& arguments) {
  return nejvetsi::test_support::RunChild(PROCESS_CHILD, arguments);
}

const size_t kDigits = sizeof(void*) * 2;

// The raise address the child uses, as the report line shows it.
std::string Address(const std::string& hex) {
  return std::string(kDigits - hex.size(), '0') + hex;
}

std::string RunErrorLine(const std::string& code, const std::string& address) {
  return "Runtime error " + code + " at " + address + "\r\n";
}

TEST(ExitCodeTest, EveryRowOfTheTable) {
  struct Case {
    const char* scenario;
    int exit_code;
    std::string out;  // a pattern
    std::string err;
  };
  const std::string abcde0 = Address("ABCDE0");
  const Case cases[] = {
      {"normal", 0, "hello\r\n", ""},
      // Outside every module, the report counts from 0x1000 below the
      // address and names the program.
      {"escaped", 1, "",
       "Exception Exception in module " + kChildModule + " at " +
           Address("ABBDE0") + ".\r\nboom.\r\n\r\n"},
      {"run_error_before_utilities", 203, RunErrorLine("203", abcde0), ""},
      {"run_error_216", 216, RunErrorLine("216", abcde0), ""},
      {"io_run_error_code_2", 2, RunErrorLine("  2", abcde0), ""},
      {"fault_before_utilities", 216,
       RunErrorLine("216", std::string(kDigits, '#')), ""},
      {"raise_before_utilities", 217, RunErrorLine("217", abcde0), ""},
      {"waiting_output_first", 203, "waiting" + RunErrorLine("203", abcde0),
       ""},
      {"run_error_after_utilities_finish", 201,
       "hello\r\n" + RunErrorLine("201", abcde0), ""},
      {"start_step_fails", 217, RunErrorLine("217", abcde0),
       "start1 start2 finish2 finish1 "},
      {"finish_step_raises", 217, "hello\r\n" + RunErrorLine("217", abcde0),
       "start1 finish-raises finish1 "},
      {"escaped_from_late_step", 217, RunErrorLine("217", abcde0), ""},
  };
  for (const Case& c : cases) {
    const ChildResult result = RunChild(c.scenario);
    EXPECT_EQ(result.exit_code, c.exit_code) << c.scenario;
    EXPECT_TRUE(MatchesPattern(result.out, c.out))
        << c.scenario << ": " << testing::PrintToString(result.out)
        << " does not match " << testing::PrintToString(c.out);
    EXPECT_EQ(result.err, c.err) << c.scenario;
  }
}

}  // namespace
