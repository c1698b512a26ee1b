// A program on the run-time that meets one hardware fault or trap, run as a
// child process by fault_test so that a fault or the end of the process can
// be watched from outside.
//
//   fault_child handled <case> [times]  the fault inside a handler for
//       Exception, which writes "ClassName: Message" and a line telling
//       whether the raise address is the faulting function's; times > 1
//       repeats it, so a second fault must be caught as well as the first
//   fault_child escaped <case>  the fault reaches the top level and is
//       reported on standard error; the process ends with 1
//   fault_child registers <case>  the fault caught below a function that
//       holds values in callee-saved registers: "registers kept" when they
//       are the same as without the fault
//   fault_child undelivered <case>  a fault that cannot reach the handler
//       around it (it would have to pass a frame declared not to throw, or
//       it meets a second fault on its way); the process ends through the
//       run-time error fallback with the fault's code
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "process/exception_setup.h"
#include "process/process_end.h"
#include "runtime/exception_classes.h"
#include "runtime/exception_handling.h"
#include "runtime/fpu.h"
#include "runtime/kept_registers.h"
#include "runtime/run_errors.h"
#include "runtime/system_exception_classes.h"
#include "support/exception_text.h"

namespace nejvetsi::runtime {
namespace {

// Out of line and opaque to the optimiser, so that each fault happens in a
// frame of its own, at an address inside the function.
#if defined(__clang__)
#define FAULT_FUNCTION __attribute__((noinline, optnone))
#else
#define FAULT_FUNCTION __attribute__((noinline, noipa))
#endif

volatile int sink;
int* volatile null_pointer = nullptr;
int* volatile low_pointer = reinterpret_cast<int*>(0x10);
volatile int zero = 0;
volatile int stop_depth = -1;

FAULT_FUNCTION void ReadNull() { sink = *null_pointer; }
FAULT_FUNCTION void WriteLow() { *low_pointer = 1; }
// An instruction that no processor defines: __builtin_trap is a breakpoint
// (SIGTRAP) on some hosts.
FAULT_FUNCTION void IllegalInstruction() {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("ud2");
#elif defined(__aarch64__) || defined(__arm__)
  asm volatile("udf #0");  // the Arm and the Thumb form alike
#elif defined(__riscv)
  asm volatile(".4byte 0");  // all zero bits: illegal by definition
#elif defined(__s390x__)
  asm volatile(".2byte 0");  // operation code 00
#elif defined(__powerpc64__)
  asm volatile(".long 0");  // primary opcode 0 (a trap is SIGTRAP)
#elif defined(__mips__)
  // Primary opcode 0x3B, reserved in MIPS32 and MIPS64 before release 6; a
  // break or a trap is SIGTRAP.
  asm volatile(".word 0xEC000000");
#else
  __builtin_trap();
#endif
}
#if defined(__mips__)
// A store in a branch's delay slot, where the context's PC is the branch's.
FAULT_FUNCTION void WriteInDelaySlot() {
  asm volatile(
      ".set push\n\t.set noreorder\n\t"
      "b 1f\n\t"
      "sw $zero, 16($zero)\n"
      "1:\n\t.set pop" ::: "memory");
}
#endif
FAULT_FUNCTION void DivideByZero() {
  int quotient = 1;
  const int divisor = zero;
#if defined(__x86_64__) || defined(__i386__)
  // The instruction itself, so that no compiler check stands before it.
  asm volatile("cltd\n\tidivl %1"
               : "+a"(quotient)
               : "r"(divisor)
               : "edx", "cc");
#else
  quotient /= divisor;
#endif
  sink = quotient;
}
FAULT_FUNCTION int Recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth == stop_depth) return 0;
  return Recurse(depth + 1) + frame[0];
}
FAULT_FUNCTION void StackOverflow() { sink = Recurse(0); }
FAULT_FUNCTION void FloatingPointTrap() {
  runtime::CurrentFpu().status_flags = runtime::kPrecision;
  runtime::SignalConditions(runtime::kOverflow);
}

// A stack overflow below a frame that may not throw: the C++ run-time gives
// up on the exception there.
FAULT_FUNCTION void OverflowBelowNoexcept() noexcept { StackOverflow(); }

// A clean-up that faults while an earlier fault unwinds through its frame.
struct FaultsWhenDestroyed {
  ~FaultsWhenDestroyed() { ReadNull(); }
};
FAULT_FUNCTION void FaultInCleanUp() {
  FaultsWhenDestroyed faults;
  // Called through a pointer the compiler cannot see through: clang would
  // otherwise take a function without calls for one that cannot throw, and
  // leave out the clean-up.
  void (*volatile write_low)() = WriteLow;
  write_low();
}

struct Case {
  const char* name;
  void (*fault)();
  bool address_in_function;  // the faulting instruction is in fault itself
};
const Case kCases[] = {
    {"read_null", ReadNull, true},
    {"write_low", WriteLow, true},
#if defined(__mips__)
    {"write_in_delay_slot", WriteInDelaySlot, true},
#endif
    {"illegal_instruction", IllegalInstruction, true},
    {"divide_by_zero", DivideByZero, true},
    {"stack_overflow", StackOverflow, false},
    {"fp_trap", FloatingPointTrap, false},
    {"overflow_below_noexcept", OverflowBelowNoexcept, false},
    {"fault_in_clean_up", FaultInCleanUp, false},
};

void Write(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

using test_support::HandlerLine;
using test_support::Narrow;

bool InFunction(uintptr_t address, void (*function)()) {
  // A Thumb function's address has bit 0 set; its code starts below.
  const uintptr_t start = reinterpret_cast<uintptr_t>(function) & ~uintptr_t{1};
  return address >= start && address < start + 256;
}

void RunHandled(const Case& c, int times) {
  for (int i = 0; i < times; ++i) {
    TryExcept<Exception>(c.fault, [&](Exception& e, uintptr_t address) {
      Write(HandlerLine(e) + "\n");
      if (c.address_in_function) {
        Write(std::string("address in function: ") +
              (InFunction(address, c.fault) ? "yes" : "no") + "\n");
      }
    });
  }
  const runtime::FpuState& fpu = runtime::CurrentFpu();
  char state[64];
  std::snprintf(state, sizeof(state), "control %04X flags %X\n",
                fpu.control_word, fpu.status_flags);
  Write(state);
}

void CatchException(void (*body)()) {
  TryExcept<Exception>(body, [](Exception&) {});
}
void NoFault() {}

void RunRegisters(const Case& c) {
  static const volatile uint64_t kSeeds[16] = {
      0x0123456789ABCDEF, 0xFEDCBA9876543210, 0x0F1E2D3C4B5A6978,
      0x8877665544332211, 0x1357924680ACE0BD, 0xDEADBEEFCAFEF00D,
      0x0000000100000001, 0x7FFFFFFFFFFFFFFF, 0x8000000000000000,
      0x5555AAAA5555AAAA, 0x0102030405060708, 0x1112131415161718,
      0x2122232425262728, 0x3132333435363738, 0x4142434445464748,
      0x5152535455565758};
  static const volatile uint64_t kAfter = 0x0F0F0F0F0F0F0F05;
  const uint64_t expected = test_support::HoldValuesAcross(
      CatchException, NoFault, kSeeds, &kAfter);
  const uint64_t got = test_support::HoldValuesAcross(
      CatchException, c.fault, kSeeds, &kAfter);
  char line[80];
  std::snprintf(line, sizeof(line), "registers %s\n",
                got == expected ? "kept" : "changed");
  Write(line);
}

// Stands in for the top-level handler: every exception reaches the
// UnhandledHook.
void RunEscaped(const Case& c) {
  TryExcept<TObject>(c.fault, [](TObject& object, uintptr_t address) {
    process::UnhandledHook(&object, address);
  });
  Write("not reached\n");
}

int Main(int argc, char** argv) {
  if (argc < 3) return 2;
  const Case* chosen = nullptr;
  for (const Case& c : kCases) {
    if (std::strcmp(c.name, argv[2]) == 0) chosen = &c;
  }
  if (chosen == nullptr) return 2;

  runtime::ResetFpu();
  LoadRunErrorMessages();
  process::InitExceptions();
  if (!InstallFaultHandlers()) return 3;

  if (std::strcmp(argv[1], "handled") == 0) {
    RunHandled(*chosen, argc > 3 ? std::atoi(argv[3]) : 1);
    return 0;
  }
  if (std::strcmp(argv[1], "escaped") == 0) RunEscaped(*chosen);
  if (std::strcmp(argv[1], "registers") == 0) {
    RunRegisters(*chosen);
    return 0;
  }
  if (std::strcmp(argv[1], "undelivered") == 0) {
    TryExcept<Exception>(chosen->fault,
                         [](Exception& e) { Write(HandlerLine(e) + "\n"); });
    Write("not reached\n");
  }
  return 2;
}

}  // namespace
}  // namespace nejvetsi::runtime

int main(int argc, char** argv) {
#ifdef _WIN32
  // The parent compares bytes: no CR before each line end.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  return nejvetsi::runtime::Main(argc, argv);
}
