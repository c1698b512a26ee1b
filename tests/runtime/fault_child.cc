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
#else
  __builtin_trap();
#endif
}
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
