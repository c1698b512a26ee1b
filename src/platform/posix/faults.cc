#include "platform/faults.h"

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstddef>

#include "platform/posix/interrupted_frame_call.h"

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

#if defined(__mips__)
// A word of code, read where the context says it is: it was fetched, so it
// can be read, unless the fault was its fetch.
uint32_t CodeWord(uintptr_t address) {
  return *reinterpret_cast<const volatile uint32_t*>(address);
}

// The branches and jumps, each with a delay slot (MIPS32/MIPS64 release 2):
// by operation code J, JAL, BEQ, BNE, BLEZ, BGTZ (0x02-0x07), their likely
// forms (0x14-0x17) and JALX (0x1D); JR and JALR (SPECIAL, function 0x08,
// 0x09); the REGIMM branches (BLTZ, BGEZ, their likely and linking forms);
// the coprocessor branches BC1 (with BC1ANY2, BC1ANY4) and BC2.
bool IsBranch(uint32_t instruction) {
  constexpr uint64_t kBranchCodes =
      0x3Full << 0x02 | 0x0Full << 0x14 | 0x01ull << 0x1D;
  const uint32_t opcode = instruction >> 26;
  const uint32_t rs = (instruction >> 21) & 0x1F;
  const uint32_t rt = (instruction >> 16) & 0x1F;
  switch (opcode) {
    case 0x00:
      return (instruction & 0x3E) == 0x08;
    case 0x01:
      return (rt & 0x0C) == 0;  // rt 0x00-0x03, 0x10-0x13
    case 0x11:
      return rs >= 0x08 && rs <= 0x0A;
    case 0x12:
      return rs == 0x08;
    default:
      return (kBranchCodes >> opcode & 1) != 0;
  }
}

// A fault in a branch's delay slot leaves the PC on the branch, with the
// Cause register's BD bit set; the signal context has no Cause register,
// but a branch neither accesses data nor traps, so a branch at the PC is
// the BD bit: the faulting instruction is the one after it. The fetch of
// either (an access at the PC or just after it) is not read.
uintptr_t MipsFaultingInstruction(int signal_number, uintptr_t pc,
                                  const siginfo_t* info) {
  if (signal_number == SIGSEGV || signal_number == SIGBUS) {
    const uintptr_t accessed = reinterpret_cast<uintptr_t>(info->si_addr);
    if (accessed - pc < 8) return accessed & ~uintptr_t{3};
  }
  return IsBranch(CodeWord(pc)) ? pc + 4 : pc;
}
#endif

// The address of the instruction that faulted, from the signal context. On
// s390x the context's PSW has passed an instruction that was suppressed (an
// illegal one, a division), and the kernel names that instruction in
// si_addr; an access fault leaves the PSW on the faulting instruction.
uintptr_t InstructionAddress(int signal_number, const ucontext_t* context,
                             const siginfo_t* info) {
  (void)signal_number;
  (void)info;
#if defined(__x86_64__)
  return static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
  return static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(context->uc_mcontext.pc);
#elif defined(__arm__)
  return static_cast<uintptr_t>(context->uc_mcontext.arm_pc);
#elif defined(__riscv)
  return static_cast<uintptr_t>(context->uc_mcontext.__gregs[REG_PC]);
#elif defined(__s390x__)
  if (signal_number != SIGSEGV && signal_number != SIGBUS) {
    return reinterpret_cast<uintptr_t>(info->si_addr);
  }
  return static_cast<uintptr_t>(context->uc_mcontext.psw.addr);
#elif defined(__powerpc64__)
  return static_cast<uintptr_t>(context->uc_mcontext.gp_regs[PT_NIP]);
#elif defined(__mips__)
  return MipsFaultingInstruction(
      signal_number, static_cast<uintptr_t>(context->uc_mcontext.pc), info);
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
#elif defined(__arm__)
  return static_cast<uintptr_t>(context->uc_mcontext.arm_sp);
#elif defined(__riscv)
  return static_cast<uintptr_t>(context->uc_mcontext.__gregs[REG_SP]);
#elif defined(__s390x__)
  return static_cast<uintptr_t>(context->uc_mcontext.gregs[15]);
#elif defined(__powerpc64__)
  return static_cast<uintptr_t>(context->uc_mcontext.gp_regs[PT_R1]);
#elif defined(__mips__)
  return static_cast<uintptr_t>(context->uc_mcontext.gregs[29]);
#else
  (void)context;
  return 0;
#endif
}

#if defined(__s390x__)
// An illegal instruction or a division is suppressed: the kernel leaves the
// PSW past it and names it in si_addr. The unwinder, which tells the kinds of
// frame apart by the signal number in the frame's siginfo, then takes the
// place just before the PSW for the faulting one, a path on which it cannot
// leave the handler (it aborts). The frame is made to describe the fault as
// an access fault's does: the PSW on the faulting instruction itself, where
// the unwinder looks up that very instruction, and SIGSEGV's number. Should
// the handler return, the instruction then faults again, with the system's
// own action. A signal that no fault sent (si_code <= 0) is left alone.
void DescribeAsAtTheInstruction(int signal_number, ucontext_t* context,
                                siginfo_t* info) {
  if (signal_number != SIGILL && signal_number != SIGFPE) return;
  if (info->si_code <= 0) return;
  context->uc_mcontext.psw.addr = reinterpret_cast<uintptr_t>(info->si_addr);
  info->si_signo = SIGSEGV;
}
#endif

#if defined(__riscv) || defined(__s390x__)
// The instruction's parcels, read where the context says it is: it was
// fetched, so it can be read, unless the fault was its fetch.
uint16_t Parcel(uintptr_t address) {
  return *reinterpret_cast<const volatile uint16_t*>(address);
}
#endif

#if defined(__riscv)
// riscv64 tells no access kind: the faulting instruction does. Stores
// (STORE, STORE-FP with the vector stores) and atomics other than LR write;
// of the compressed forms, C.FSD, C.SW, C.SD and their stack-pointer forms.
uintptr_t DecodedAccess(uintptr_t pc) {
  const uint32_t low = Parcel(pc);
  if ((low & 3) != 3) {
    const uint32_t quadrant = low & 3;
    const uint32_t function = (low >> 13) & 7;
    const bool store = (quadrant == 0 || quadrant == 2) && function >= 5;
    return store ? kAccessWrite : kAccessRead;
  }
  const uint32_t instruction = low | (uint32_t{Parcel(pc + 2)} << 16);
  switch (instruction & 0x7F) {
    case 0x23:  // STORE
    case 0x27:  // STORE-FP
      return kAccessWrite;
    case 0x2F:  // AMO: LR only reads
      return (instruction >> 27) == 0x02 ? kAccessRead : kAccessWrite;
    default:
      return kAccessRead;
  }
}
#endif

#if defined(__s390x__)
// s390x puts the access kind only in the translation-exception word, which
// the signal context leaves out: the faulting instruction tells it. The
// stores by their operation codes (first byte; the second or the last as
// well for the extended codes), and the storage-to-storage forms whose
// first operand, which they write, lies on the faulting page.
bool Contains(const uint8_t* codes, size_t count, uint8_t code) {
  for (size_t i = 0; i < count; ++i) {
    if (codes[i] == code) return true;
  }
  return false;
}

uintptr_t DecodedAccess(uintptr_t pc, uintptr_t accessed,
                        const ucontext_t* context) {
  static constexpr uint8_t kStores[] = {0x40, 0x42, 0x50, 0x60, 0x70,
                                        0x90, 0x92, 0xBE};
  static constexpr uint8_t kFirstOperandWritten[] = {0xD1, 0xD2, 0xD3, 0xD4,
                                                     0xD6, 0xD7, 0xDC, 0xE8};
  static constexpr uint8_t kE3Stores[] = {0x24, 0x2F, 0x3E, 0x3F, 0x50,
                                          0x70, 0x72, 0x8E, 0xC3, 0xC7, 0xCB};
  static constexpr uint8_t kEBStores[] = {0x24, 0x26, 0x2C, 0x2D,
                                          0x52, 0x90, 0xE3, 0xF3};
  static constexpr uint8_t kEDStores[] = {0x66, 0x67};
  static constexpr uint8_t kE5Stores[] = {0x44, 0x48, 0x4C};
  static constexpr uint8_t kE7Stores[] = {0x08, 0x09, 0x0A, 0x0B, 0x0E,
                                          0x3E, 0x3F};
  const uint16_t first = Parcel(pc);
  const uint8_t code = static_cast<uint8_t>(first >> 8);
  const uint8_t second = static_cast<uint8_t>(first);
  auto in = [](const auto& table, uint8_t value) {
    return Contains(table, sizeof(table), value);
  };
  bool store = in(kStores, code);
  if (in(kFirstOperandWritten, code)) {
    const uint16_t operand = Parcel(pc + 2);
    const unsigned base = operand >> 12;
    const uintptr_t start =
        (base != 0 ? context->uc_mcontext.gregs[base] : 0) + (operand & 0xFFF);
    const uintptr_t page = ~(page_size - 1);
    store = (accessed & page) >= (start & page) &&
            (accessed & page) <= ((start + second) & page);
  } else if (code == 0xE3 || code == 0xEB || code == 0xED || code == 0xE7) {
    const uint8_t last = static_cast<uint8_t>(Parcel(pc + 4));
    store = code == 0xE3   ? in(kE3Stores, last)
            : code == 0xEB ? in(kEBStores, last)
            : code == 0xED ? in(kEDStores, last)
                           : in(kE7Stores, last);
  } else if (code == 0xE5) {
    store = in(kE5Stores, second);
  } else if (code == 0xC4) {
    const uint8_t low = second & 0x0F;  // STHRL, STGRL, STRL
    store = low == 0x7 || low == 0xB || low == 0xF;
  }
  return store ? kAccessWrite : kAccessRead;
}
#endif

#if defined(__mips__)
// MIPS tells no access kind: the faulting instruction does. The stores by
// their operation codes: SB, SH, SWL, SW, SDL, SDR, SWR (0x28-0x2E), SC,
// SWC1, SWC2 (0x38-0x3A), SCD, SDC1, SDC2, SD (0x3C-0x3F); and of the
// indexed floating-point forms (COP1X), SWXC1, SDXC1 and SUXC1.
uintptr_t DecodedAccess(uint32_t instruction) {
  constexpr uint64_t kStoreCodes = 0x7Full << 0x28 | 0x07ull << 0x38 |
                                   0x0Full << 0x3C;
  const uint32_t opcode = instruction >> 26;
  bool store = (kStoreCodes >> opcode & 1) != 0;
  if (opcode == 0x13) {
    const uint32_t function = instruction & 0x3F;
    store = function == 0x08 || function == 0x09 || function == 0x0D;
  }
  return store ? kAccessWrite : kAccessRead;
}
#endif

#if defined(__aarch64__)
// The kernel puts the exception syndrome in a record of the signal frame's
// extension area. A data abort (class 0x24) has the write bit (WnR, bit 6),
// an instruction abort (class 0x20) is a fetch. No record: 0.
uint64_t SyndromeRecord(const ucontext_t* context) {
  constexpr uint32_t kSyndromeMagic = 0x45535201;
  const unsigned char* at = context->uc_mcontext.__reserved;
  const unsigned char* const end = at + sizeof(context->uc_mcontext.__reserved);
  while (at + 8 <= end) {
    uint32_t magic, size;
    __builtin_memcpy(&magic, at, 4);
    __builtin_memcpy(&size, at + 4, 4);
    if (magic == 0 || size < 8) return 0;
    if (magic == kSyndromeMagic && size >= 16) {
      uint64_t syndrome;
      __builtin_memcpy(&syndrome, at + 8, 8);
      return syndrome;
    }
    at += size;
  }
  return 0;
}
#endif

// What the access was. x86 has the page-fault error code: bit 4 an
// instruction fetch, bit 1 a write; aarch64 the syndrome record; arm the
// fault status (bit 31 set by the kernel for a prefetch abort, bit 11 a
// write); POWER the interrupt (0x300 a data storage one, whose DSISR has
// bit 0x02000000 for a store; 0x400 and 0x480 the fetch); riscv64, s390x
// and MIPS the faulting instruction. An access at the faulting instruction
// itself is its fetch. Where nothing tells, the access counts as a read.
uintptr_t AccessKind(const ucontext_t* context, uintptr_t pc,
                     uintptr_t accessed) {
  (void)pc;
  (void)accessed;
#if defined(__x86_64__) || defined(__i386__)
  const auto error = context->uc_mcontext.gregs[REG_ERR];
  if ((error & 0x10) != 0) return kAccessExecute;
  return (error & 2) != 0 ? kAccessWrite : kAccessRead;
#elif defined(__aarch64__)
  const uint64_t syndrome = SyndromeRecord(context);
  const uint64_t exception_class = syndrome >> 26;
  if (exception_class == 0x20) return kAccessExecute;
  if (exception_class == 0x24) {
    return (syndrome & (1u << 6)) != 0 ? kAccessWrite : kAccessRead;
  }
  return accessed == pc ? kAccessExecute : kAccessRead;
#elif defined(__arm__)
  const unsigned long status = context->uc_mcontext.error_code;
  if ((status & (1ul << 31)) != 0 || accessed == (pc & ~uintptr_t{1})) {
    return kAccessExecute;
  }
  return (status & (1ul << 11)) != 0 ? kAccessWrite : kAccessRead;
#elif defined(__riscv)
  (void)context;
  if (accessed - pc < 4) return kAccessExecute;
  return DecodedAccess(pc);
#elif defined(__s390x__)
  // The kernel names only the page of the access.
  const uintptr_t page = ~(page_size - 1);
  if ((accessed & page) == (pc & page) ||
      (accessed & page) == ((pc + 5) & page)) {
    return kAccessExecute;
  }
  return DecodedAccess(pc, accessed, context);
#elif defined(__powerpc64__)
  // The low bits of the trap number are the kernel's flags.
  const unsigned long trap = context->uc_mcontext.gp_regs[PT_TRAP] & ~0x1Ful;
  if (trap == 0x400 || trap == 0x480 || accessed == pc) return kAccessExecute;
  if (trap == 0x300) {
    const unsigned long dsisr = context->uc_mcontext.gp_regs[PT_DSISR];
    return (dsisr & 0x02000000ul) != 0 ? kAccessWrite : kAccessRead;
  }
  return kAccessRead;
#elif defined(__mips__)
  (void)context;
  if (accessed - pc < 4) return kAccessExecute;
  return DecodedAccess(CodeWord(pc));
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

  ucontext_t* context = static_cast<ucontext_t*>(raw_context);
  FaultRecord record;
  record.address = InstructionAddress(signal_number, context, info);
#if defined(__s390x__)
  DescribeAsAtTheInstruction(signal_number, context, info);
#endif
  switch (signal_number) {
    case SIGSEGV:
    case SIGBUS: {
      const uintptr_t accessed = reinterpret_cast<uintptr_t>(info->si_addr);
      record.code = IsStackOverflow(accessed, StackPointer(context))
                        ? kStatusStackOverflow
                        : kStatusAccessViolation;
      record.parameter_count = 2;
      record.parameters[0] = AccessKind(context, record.address, accessed);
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
#if defined(__powerpc64__)
  if (raiser != nullptr) CallInInterruptedFrame(*context, raiser, record);
#else
  if (raiser != nullptr) raiser(record);
#endif

  // Not raised: the system's own action on the same fault when it recurs.
  TakeDefaultAction(signal_number);
}

}  // namespace

bool InstallFaultHandlers(FaultRaiser raiser) {
  // The C library's own note of the page size, which sysconf takes the long
  // way round to.
  const int page = getpagesize();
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
