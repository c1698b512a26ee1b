// A hardware fault inside a shared object, met by a program started as the
// real one is: it never becomes an exception and never hangs, but ends at
// once with the "Runtime error" line of its code. And what counts as the
// program's own code.
#include <gtest/gtest.h>
#include <sys/auxv.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/program_code.h"
#include "runtime/foreign_faults.h"
#include "support/child_process.h"

namespace {

using nejvetsi::test_support::ChildResult;
using nejvetsi::test_support::kChildTimedOut;
using nejvetsi::test_support::MatchesPattern;

// Far beyond the milliseconds the end takes, under an emulator too; a child
// that waits on the lock its fault left held fails here, not at the test's
// own timeout.
constexpr int kTimeLimitSeconds = 30;

// Integer division by zero is a fault only where the divide instruction
// traps (x86, s390x).
#if defined(__x86_64__) || defined(__i386__) || defined(__s390x__)
constexpr bool kDivideTraps = true;
#else
constexpr bool kDivideTraps = false;
#endif

TEST(ForeignFaultTest, EndsAtOnceWithTheRunErrorLineOfItsCode) {
  struct Case {
    const char* name;
    int code;
  };
  const Case cases[] = {
      {"read_null", 216},       // access violation
      {"divide_by_zero", 200},  // integer division by zero
      {"stack_overflow", 202},  // on the signal stack, as in the program
  };
  const std::string address(sizeof(void*) * 2, '#');
  for (const Case& c : cases) {
    if (!kDivideTraps && std::string(c.name) == "divide_by_zero") continue;
    const ChildResult result = nejvetsi::test_support::RunChild(
        FOREIGN_FAULT_CHILD, c.name, kTimeLimitSeconds);
    ASSERT_NE(result.exit_code, kChildTimedOut)
        << c.name << ": still running after " << kTimeLimitSeconds << " s";
    EXPECT_EQ(result.exit_code, c.code) << c.name;
    // The line alone: no handler's line, no report, no shut-down step.
    EXPECT_TRUE(MatchesPattern(result.out, "Runtime error " +
                                               std::to_string(c.code) +
                                               " at " + address + "\r\n"))
        << c.name << " wrote: " << testing::PrintToString(result.out);
    EXPECT_EQ(result.err, "") << c.name;
  }
}

void CodeOfTheTest() {}

TEST(ProgramCodeTest, OnlyTheExecutablesOwnCode) {
  using nejvetsi::platform::IsProgramCode;
  EXPECT_TRUE(IsProgramCode(reinterpret_cast<uintptr_t>(&CodeOfTheTest)));
  EXPECT_TRUE(IsProgramCode(
      reinterpret_cast<uintptr_t>(&nejvetsi::platform::IsProgramCode)));
  EXPECT_FALSE(IsProgramCode(ForeignCodeAddress())) << "a shared object";
  int on_the_stack = 0;
  EXPECT_FALSE(IsProgramCode(reinterpret_cast<uintptr_t>(&on_the_stack)));
  const auto on_the_heap = std::make_unique<int>(0);
  EXPECT_FALSE(IsProgramCode(reinterpret_cast<uintptr_t>(on_the_heap.get())));
  // Not every emulator maps one.
  if (const unsigned long vdso = getauxval(AT_SYSINFO_EHDR)) {
    EXPECT_FALSE(IsProgramCode(vdso)) << "the vDSO";
  }
}

}  // namespace
