#include "platform/faults.h"

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstddef>

namespace nejvetsi::platform {
namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
constexpr int kFaultSignalCount = sizeof(kFaultSignals) / sizeof(int);

// The handler, the unwinder running from it and the raiser's own allocation
// all run on this stack when the thread's own has overflowed; sanitizer
// builds need several times what a plain build does.
constexpr size_t kAlternateStackSize = 256 * 1024;
alignas(64) unsigned char alternate_stack[kAlternateStackSize];

FaultRaiser fault_raiser = nullptr;
struct sigaction previous_actions[kFaultSignalCount];
bool installed = false;

// The thread's stack: [stack_low, stack_high), 0 when unknown.
uintptr_t stack_low = 0;
uintptr_t stack_high = 0;
uintptr_t page_size = 4096;

// The stack may grow down to its limit below where it is now. Asking the
// threads library for the exact bounds reads and parses the whole memory map
// of the process, which would cost more than the rest of start-up together;
// this estimate errs low by no more than what lies above the current frame,
// and a fault just below the stack pointer counts as an overflow anyway.
void NoteStackBounds() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return;
  }
  int here = 0;
  stack_high = reinterpret_cast<uintptr_t>(&here);
  const uintptr_t size = static_cast<uintptr_t>(limit.rlim_cur);
  stack_low = stack_high > size ? stack_high - size : 0;
}

uintptr_t InstructionAddress(const ucontext_t* context, const siginfo_t* info) {
#if defined(__x86_64__)
  (void)info;
  return static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
  (void)info;
  return static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
  (void)info;
  return static_cast<uintptr_t>(context->uc_mcontext.pc);
#else
  (void)context;
  return reinterpret_cast<uintptr_t>(info->si_addr);
#endif
}

uintptr_t StackPointer(const ucontext_t* context) {
#if defined(__x86_64__)
  return static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RSP]);
#elif defined(__i386__)
  return static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_ESP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(context->uc_mcontext.sp);
#else
  (void)context;
  return 0;
#endif
}

// What the access was, from the page-fault error code: bit 4 an
// instruction fetch, bit 1 a write. Where the context does not tell, the
// access counts as a read.
uintptr_t AccessKind(const ucontext_t* context) {
#if defined(__x86_64__) || defined(__i386__)
  const auto error = context->uc_mcontext.gregs[REG_ERR];
  if ((error & 0x10) != 0) return kAccessExecute;
  return (error & 2) != 0 ? kAccessWrite : kAccessRead;
#else
  (void)context;
  return kAccessRead;
#endif
}

// An access just below the lowest page the stack may use, or (bounds
// unknown) close below the stack pointer, is the stack running out.
bool IsStackOverflow(uintptr_t accessed, uintptr_t stack_pointer) {
  constexpr uintptr_t kGuardReach = 16 * 1024 * 1024;
  constexpr uintptr_t kBelowPointer = 64 * 1024;
  if (stack_low != 0 && accessed < stack_low + page_size &&
      accessed + kGuardReach >= stack_low) {
    return true;
  }
  return stack_pointer != 0 && accessed < stack_pointer + page_size &&
         accessed + kBelowPointer >= stack_pointer;
}

uint32_t FloatingPointCode(int si_code) {
  switch (si_code) {
    case FPE_INTDIV:
      return kStatusIntegerDivideByZero;
    case FPE_INTOVF:
      return kStatusIntegerOverflow;
    case FPE_FLTDIV:
      return kStatusFloatDivideByZero;
    case FPE_FLTOVF:
      return kStatusFloatOverflow;
    case FPE_FLTUND:
      return kStatusFloatUnderflow;
    case FPE_FLTRES:
      return kStatusFloatInexactResult;
    case FPE_FLTSUB:
      return kStatusArrayBoundsExceeded;
    default:  // FPE_FLTINV and any the system adds
      return kStatusFloatInvalidOperation;
  }
}

// The signal's default action, taken as if no handler had been there.
void TakeDefaultAction(int signal_number) {
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  sigaction(signal_number, &default_action, nullptr);
}

void OnFault(int signal_number, siginfo_t* info, void* raw_context) {
  // Only the hardware's own reports (si_code > 0) are faults. A signal that
  // a process sent (kill, sigqueue, tgkill: SI_USER, SI_QUEUE, SI_TKILL and
  // the other codes <= 0) says nothing about this thread's instructions; it
  // gets the action it would have had without the handler, once this
  // handler has returned and the signal is unblocked.
  if (info->si_code <= 0) {
    TakeDefaultAction(signal_number);
    raise(signal_number);
    return;
  }

  const ucontext_t* context = static_cast<const ucontext_t*>(raw_context);
  FaultRecord record;
  record.address = InstructionAddress(context, info);
  switch (signal_number) {
    case SIGSEGV:
    case SIGBUS: {
      const uintptr_t accessed = reinterpret_cast<uintptr_t>(info->si_addr);
      record.code = IsStackOverflow(accessed, StackPointer(context))
                        ? kStatusStackOverflow
                        : kStatusAccessViolation;
      record.parameter_count = 2;
      record.parameters[0] = AccessKind(context);
      record.parameters[1] = accessed;
      break;
    }
    case SIGILL:
      record.code = kStatusIllegalInstruction;
      break;
    default:
      record.code = FloatingPointCode(info->si_code);
      break;
  }

  // The exception leaves through the fault without a return from this
  // handler, so the signal's blocking would outlive it: a second fault would
  // then kill the process instead of being caught.
  sigset_t this_signal;
  sigemptyset(&this_signal);
  sigaddset(&this_signal, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &this_signal, nullptr);

  const FaultRaiser raiser = fault_raiser;
  if (raiser != nullptr) raiser(record);

  // Not raised: the system's own action on the same fault when it recurs.
  TakeDefaultAction(signal_number);
}

}  // namespace

bool InstallFaultHandlers(FaultRaiser raiser) {
  const long page = sysconf(_SC_PAGESIZE);
  if (page > 0) page_size = static_cast<uintptr_t>(page);
  NoteStackBounds();

  stack_t alternate = {};
  alternate.ss_sp = alternate_stack;
  alternate.ss_size = kAlternateStackSize;
  if (sigaltstack(&alternate, nullptr) != 0) return false;

  fault_raiser = raiser;
  struct sigaction action = {};
  action.sa_sigaction = &OnFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kFaultSignalCount; ++i) {
    struct sigaction* previous = installed ? nullptr : &previous_actions[i];
    if (sigaction(kFaultSignals[i], &action, previous) != 0) return false;
  }
  installed = true;
  return true;
}

void RemoveFaultHandlers() {
  if (!installed) return;
  for (int i = 0; i < kFaultSignalCount; ++i) {
    sigaction(kFaultSignals[i], &previous_actions[i], nullptr);
  }
  installed = false;
  fault_raiser = nullptr;
}

}  // namespace nejvetsi::platform
