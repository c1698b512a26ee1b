// Hardware faults and traps met by a child process on the run-time: the line
// a handler writes for each, and the report when the fault escapes.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "support/child_process.h"
#include "support/emulator.h"

namespace {

using nejvetsi::test_support::ChildResult;
using nejvetsi::test_support::MatchesPattern;

ChildResult RunChild(const std::string& arguments) {
  return nejvetsi::test_support::RunChild(FAULT_CHILD, arguments);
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

// Integer division by zero is a fault only where the divide instruction
// traps (x86, s390x) or where the compiler puts a trap after it (MIPS: a
// teq with code 7, which the kernel raises as SIGFPE with FPE_INTDIV).
// aarch64, riscv64 and ppc64el give a quotient; arm divides in a library
// routine that raises the signal itself, which is no fault.
#if defined(__x86_64__) || defined(__i386__) || defined(__s390x__) || \
    defined(__mips__)
constexpr bool kDivideTraps = true;
#else
constexpr bool kDivideTraps = false;
#endif
constexpr char kNoDivideTrap[] =
    "integer division by zero does not trap on this host";

// qemu-mips (7.2) raises every trap instruction as SIGTRAP, whatever its
// code, where the kernel raises the division trap as SIGFPE: the child then
// dies of SIGTRAP, which qemu reports.
bool DivideTrapCameAsSigtrap(const ChildResult& result) {
#if defined(__mips__)
  return nejvetsi::test_support::UnderEmulator() &&
         result.err.find("qemu: uncaught target signal 5 ") !=
             std::string::npos;
#else
  (void)result;
  return false;
#endif
}
constexpr char kDivideTrapAsSigtrap[] =
    "qemu gives the division trap (teq, code 7) as SIGTRAP, not as the "
    "kernel's SIGFPE with FPE_INTDIV";

// Whether the division trap reaches the fault handlers at all here.
bool DivideTrapIsDelivered() {
#if defined(__mips__)
  return !nejvetsi::test_support::UnderEmulator();
#else
  return kDivideTraps;
#endif
}

// Arm tells a write from a read only in the signal frame's fault record
// (aarch64 ESR, arm FSR), POWER in the DSISR of the saved registers; qemu
// leaves the record out and the DSISR (with the trap number) at 0.
bool WriteIsTold() {
#if defined(__aarch64__) || defined(__arm__) || defined(__powerpc64__)
  return !nejvetsi::test_support::UnderEmulator();
#else
  return true;
#endif
}

std::string AccessViolation(const std::string& access,
                            const std::string& accessed) {
  return "Access violation at address " + kAddress + " in module '" +
         kChildModule + "'. " + access + " of address " + accessed;
}

struct HandledCase {
  const char* name;
  std::string line;  // a pattern
  bool address_line;
};

void ExpectHandledResult(const HandledCase& c, const ChildResult& result) {
  const std::string expected =
      c.line + "\n" + (c.address_line ? "address in function: yes\n" : "") +
      kState;
  EXPECT_TRUE(MatchesPattern(result.out, expected))
      << c.name << " wrote:\n"
      << result.out << result.err;
  EXPECT_EQ(result.exit_code, 0) << c.name;
}

void ExpectHandled(const HandledCase& c) {
  ExpectHandledResult(c, RunChild(std::string("handled ") + c.name));
}

TEST(FaultTest, HandledFaultGivesTheHandlersLine) {
  const HandledCase cases[] = {
      {"read_null", "EAccessViolation: " + AccessViolation("Read", kZeros),
       true},
      {"fp_trap", "EOverflow: Floating point overflow", false},
  };
  for (const HandledCase& c : cases) ExpectHandled(c);
}

TEST(FaultTest, HandledIllegalInstructionGivesEExternalException) {
  ExpectHandled({"illegal_instruction",
                 "EExternalException: External exception C000001D", true});
}

TEST(FaultTest, HandledWriteFaultSaysWrite) {
  if (!WriteIsTold()) {
    GTEST_SKIP() << "the emulator gives no fault record that tells a write";
  }
#if defined(__s390x__)
  const std::string accessed = kZeros;  // the kernel names only the page
#else
  const std::string accessed = kZeros.substr(2) + "10";
#endif
  ExpectHandled({"write_low",
                 "EAccessViolation: " + AccessViolation("Write", accessed),
                 true});
}

#if defined(__mips__)
// The branch before it is what the context's PC names: the store after it
// is the faulting instruction, the one that tells the write.
TEST(FaultTest, WriteInABranchDelaySlotSaysWrite) {
  ExpectHandled({"write_in_delay_slot",
                 "EAccessViolation: " +
                     AccessViolation("Write", kZeros.substr(2) + "10"),
                 true});
}
#endif

TEST(FaultTest, HandledDivisionByZeroGivesEDivByZero) {
  if (!kDivideTraps) GTEST_SKIP() << kNoDivideTrap;
  const ChildResult result = RunChild("handled divide_by_zero");
  if (DivideTrapCameAsSigtrap(result)) GTEST_SKIP() << kDivideTrapAsSigtrap;
  ExpectHandledResult(
      {"divide_by_zero", "EDivByZero: Division by zero", true}, result);
}

TEST(FaultTest, SecondFaultIsCaughtAsWellAsTheFirst) {
  // Two kinds of signal where the host has them (SIGSEGV, SIGFPE); and the
  // stack overflow, whose guard page Windows does not set again by itself.
  const char* second =
      DivideTrapIsDelivered() ? "divide_by_zero" : "illegal_instruction";
  for (const char* name : {"read_null", second, "stack_overflow"}) {
    const ChildResult result = RunChild(std::string("handled ") + name + " 3");
    std::istringstream lines(result.out);
    std::string line;
    int caught = 0;
    while (std::getline(lines, line)) caught += line[0] == 'E';
    EXPECT_EQ(caught, 3) << name << ":\n" << result.out << result.err;
    EXPECT_EQ(result.exit_code, 0) << name;
  }
}

// The registers a function keeps across a call come back from the frames
// below it and from the fault's context as the unwinder reads them.
TEST(FaultTest, CallersRegistersSurviveTheCaughtFault) {
  for (const char* name : {"read_null", "illegal_instruction"}) {
    const ChildResult result = RunChild(std::string("registers ") + name);
    EXPECT_EQ(result.out, "registers kept\n") << name << ":\n" << result.err;
    EXPECT_EQ(result.exit_code, 0) << name;
  }
}

struct EscapedCase {
  const char* name;
  const char* class_name;
  std::string message;  // a pattern
};

void ExpectEscapedResult(const EscapedCase& c, const ChildResult& result) {
  const std::string expected = std::string("Exception ") + c.class_name +
                               " in module " + kChildModule + " at " +
                               kAddress + ".\r\n" + c.message + ".\r\n\r\n";
  EXPECT_TRUE(MatchesPattern(result.err, expected))
      << c.name << " reported:\n"
      << result.err;
  EXPECT_EQ(result.out, "") << c.name;
  EXPECT_EQ(result.exit_code, 1) << c.name;
}

void ExpectEscaped(const EscapedCase& c) {
  ExpectEscapedResult(c, RunChild(std::string("escaped ") + c.name));
}

TEST(FaultTest, EscapedFaultIsReportedOnStandardErrorAndEndsWithOne) {
  const EscapedCase cases[] = {
      {"read_null", "EAccessViolation", AccessViolation("Read", kZeros)},
      {"illegal_instruction", "EExternalException",
       "External exception C000001D"},
      {"divide_by_zero", "EDivByZero", "Division by zero"},
      {"fp_trap", "EOverflow", "Floating point overflow"},
  };
  bool divide_trap_as_sigtrap = false;
  for (const EscapedCase& c : cases) {
    // What a host cannot raise is told by the handled cases.
    const std::string name = c.name;
    if (!kDivideTraps && name == "divide_by_zero") continue;
    const ChildResult result = RunChild("escaped " + name);
    if (name == "divide_by_zero" && DivideTrapCameAsSigtrap(result)) {
      divide_trap_as_sigtrap = true;
      continue;
    }
    ExpectEscapedResult(c, result);
  }
  // The other cases have been checked: a failure among them stands.
  if (divide_trap_as_sigtrap) {
    GTEST_SKIP() << "divide_by_zero: " << kDivideTrapAsSigtrap;
  }
}

// A fault the C++ run-time cannot take to the handler ends through the
// run-time error fallback with its code, never in std::terminate.
TEST(FaultTest, UndeliveredFaultEndsThroughTheFallback) {
  struct Case {
    const char* name;
    int exit_code;
  };
  const Case cases[] = {
      {"overflow_below_noexcept", 202},  // stack overflow
      {"fault_in_clean_up", 216},        // the second access violation
  };
  for (const Case& c : cases) {
    const ChildResult result = RunChild(std::string("undelivered ") + c.name);
    EXPECT_EQ(result.out, "") << c.name;
    EXPECT_EQ(result.err, "") << c.name;
    EXPECT_EQ(result.exit_code, c.exit_code) << c.name;
  }
}

TEST(FaultTest, StackOverflowIsRaisedHandledOrEscaped) {
  const ChildResult handled = RunChild("handled stack_overflow");
  ExpectHandledResult({"stack_overflow", "EStackOverflow: Stack overflow", false},
                      handled);
  ExpectEscaped({"stack_overflow", "EStackOverflow", "Stack overflow"});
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
