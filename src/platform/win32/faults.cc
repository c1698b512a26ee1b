// Faults reach the raiser through a vectored exception handler. The handler
// runs inside the system's exception dispatcher, whose frames carry no unwind
// tables, so it cannot throw itself. Instead it makes the faulting thread go
// on in a trampoline, set up so that the unwinder takes the trampoline for a
// function that the faulting instruction called: the raiser then throws from
// an ordinary frame, and the exception passes into the code that faulted.
//
// On 32-bit x86 the trampoline's stack is separate so that a stack overflow
// can be raised like any other fault: the thread's own stack has then no room
// left for the raiser and the unwinder. On x86-64 the system unwinder walks
// the frames and accepts only frames inside the thread's stack limits, so the
// trampoline runs on the thread's own stack, below the fault's stack pointer;
// the thread keeps a guaranteed reserve for handling a stack overflow there.
//
// Every stack overflow of a run is caught, not only the first. The system
// raises one when the stack grows into its guard page and no page below
// could take the guard's place with the reserve still free beneath it; the
// guard is gone then, and nothing sets it again, so the next overflow would
// run past the reserve into the end of the stack, where no fault can be
// delivered. So the page the overflow touched becomes the guard page again
// before the fault is raised. Nothing lives on it: the fault's frames lie
// above it and were written before their stack pointer reached it (the
// first touch of a guard page faults), and the raise runs below it on
// x86-64, on its own stack on x86. Both the system and wine take a guard
// page anywhere inside the stack for the stack's own, so the page raises the
// overflow again when it is touched next.
#include "platform/faults.h"

#include "platform/win32/windows_api.h"

extern "C" {
// Entered by the handler's redirection, never called. Its frame, as its unwind
// rules describe it: the return address (the faulting instruction's address
// plus one) at the stack pointer, the thread's own stack pointer at the fault
// above it, and every other register as it was at the fault.
void nejvetsi_FaultTrampoline();
// What the trampoline calls.
[[noreturn]] void nejvetsi_RaiseFromFault();
}

#if defined(__i386__)
// The unwind rules, in DWARF expressions since they are not offsets from one
// register: CFA = the word at esp + 4 (DW_CFA_def_cfa_expression,
// DW_OP_breg4 4, DW_OP_deref); the return address (column 8) is stored at esp
// + 0 (DW_CFA_expression, DW_OP_breg4 0). The stack pointer is not moved
// before the call, so the rules hold at the call's return address too.
asm(R"(
    .text
    .globl _nejvetsi_FaultTrampoline
    .def _nejvetsi_FaultTrampoline; .scl 2; .type 32; .endef
_nejvetsi_FaultTrampoline:
    .cfi_startproc
    .cfi_escape 0x0f, 0x03, 0x74, 0x04, 0x06
    .cfi_escape 0x10, 0x08, 0x02, 0x74, 0x00
    call _nejvetsi_RaiseFromFault
    ud2
    .cfi_endproc
)");
#elif defined(__x86_64__)
// Entered with rsp at a free, 16-byte aligned place below the fault's stack
// pointer (and below the page a stack overflow touched), r10 the fault's own
// stack pointer and r11 the return address to claim (both volatile, free at
// a fault). The two stores make a machine frame there, as the system's own
// dispatcher has one: the unwinder takes the instruction pointer and the
// stack pointer of the frame above from it, wherever it lies, so the frame
// needs no room next to the fault's. From there the body's unwind codes
// hold: rbp pushed, then the frame pointer, so that the stack may be
// aligned for the call. The stores are outside any function's table; nothing
// faults there.
asm(R"(
    .text
    .globl nejvetsi_FaultTrampoline
    .def nejvetsi_FaultTrampoline; .scl 2; .type 32; .endef
nejvetsi_FaultTrampoline:
    movq %r11, 0(%rsp)
    movq %r10, 24(%rsp)
    .def nejvetsi_FaultTrampolineFrame; .scl 3; .type 32; .endef
nejvetsi_FaultTrampolineFrame:
    .seh_proc nejvetsi_FaultTrampolineFrame
    .seh_pushframe
    pushq %rbp
    .seh_pushreg %rbp
    movq %rsp, %rbp
    .seh_setframe %rbp, 0
    .seh_endprologue
    andq $-16, %rsp
    subq $32, %rsp
    call nejvetsi_RaiseFromFault
    ud2
    .seh_endproc
)");
#else
#error "the fault trampoline is written for x86 and x86-64"
#endif

namespace nejvetsi::platform {
namespace {

#if defined(__i386__)
// Room for the raiser, the allocation of its exception and both phases of
// the unwinder.
constexpr size_t kFaultStackSize = 128 * 1024;
alignas(16) unsigned char fault_stack[kFaultStackSize];
// What the thread's stack keeps free below its guard page: room for the
// system's dispatch of an overflow, which reaches the handler there.
constexpr ULONG kOverflowReserve = 16 * 1024;
#else
// What the thread's stack keeps free below its guard page: room for the
// dispatcher, the raiser and both phases of the unwinder.
constexpr ULONG kOverflowReserve = 64 * 1024;
// Set from the redirection until the raiser's frame is left: a fault in
// between is one of raising a fault, left to the system.
bool raising = false;
// The machine frame the trampoline builds: instruction pointer, code
// segment, flags, stack pointer, stack segment.
constexpr uintptr_t kMachineFrameSize = 5 * 8;
#endif

FaultRaiser fault_raiser = nullptr;
PVOID handler_handle = nullptr;
// The thread whose faults are raised; the one stack of the trampoline is its.
DWORD fault_thread = 0;
uintptr_t page_size = 4096;

// The program's own image. Only a fault inside it is turned into a throw:
// only its code has the unwind tables that a throw needs, and faults inside
// the system's DLLs may be ones they catch themselves.
uintptr_t image_start = 0;
uintptr_t image_end = 0;

// The fault being raised, between the handler and the trampoline.
FaultRecord pending_record;
// The page a stack overflow being raised touched, to be made the guard page
// again; 0 for any other fault.
uintptr_t pending_guard_page = 0;
bool passing_to_system = false;

uintptr_t PageOf(uintptr_t address) { return address & ~(page_size - 1); }

// Makes the stack page that holds address a guard page, when it is
// committed, plain read-write memory: never a page the system keeps
// reserved or has guarded already.
bool ArmGuardPage(uintptr_t address) {
  void* page = reinterpret_cast<void*>(PageOf(address));
  MEMORY_BASIC_INFORMATION info;
  if (::VirtualQuery(page, &info, sizeof info) == 0 ||
      info.State != MEM_COMMIT || info.Protect != PAGE_READWRITE) {
    return false;
  }
  DWORD previous = 0;
  return ::VirtualProtect(page, page_size, PAGE_READWRITE | PAGE_GUARD,
                          &previous) != FALSE;
}

// The guard page where the reserve begins, above the stack's last page,
// which no frame may ever use. Windows commits a stack as it grows, so
// that page is only reserved until an overflow, and the system's own guard
// page keeps the reserve free: nothing is set then. wine commits a thread's
// whole stack at once, with one guard page at its very end, below which an
// overflow has no room to be handled; there the guard page set here is
// where an overflow happens, the reserve free below it.
void ArmReserveGuard() {
  MEMORY_BASIC_INFORMATION info;
  if (::VirtualQuery(&info, &info, sizeof info) == 0) return;
  const uintptr_t stack_start =
      reinterpret_cast<uintptr_t>(info.AllocationBase);
  const uintptr_t reserve =
      (kOverflowReserve + page_size - 1) & ~(page_size - 1);
  const uintptr_t guard = stack_start + page_size + reserve;
  // A stack too small to keep the reserve below the frames in use keeps the
  // system's layout.
  if (guard + 2 * page_size > reinterpret_cast<uintptr_t>(&info)) return;
  ArmGuardPage(guard);
}

bool IsHardwareFault(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_STACK_OVERFLOW:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_FLT_UNDERFLOW:
      return true;
    default:
      return false;
  }
}

#if defined(__i386__)
bool OnFaultStack(uintptr_t stack_pointer) {
  const auto start = reinterpret_cast<uintptr_t>(fault_stack);
  return stack_pointer >= start && stack_pointer <= start + kFaultStackSize;
}

// The fault raised while the thread's stack is in use for it.
bool RaisingNow(const CONTEXT* context) { return OnFaultStack(context->Esp); }

// The trampoline's frame at the top of its stack, 16-byte aligned for the
// call it makes. The unwinder takes a return address minus one for the
// place of a call, so address + 1 lets it find the faulting instruction
// itself: its function's unwind rules as they stand before it, and the
// handler region that holds it.
void Redirect(CONTEXT* context, uintptr_t address, uintptr_t) {
  auto* frame = reinterpret_cast<DWORD*>(fault_stack + kFaultStackSize - 16);
  frame[0] = static_cast<DWORD>(address + 1);
  frame[1] = context->Esp;
  context->Esp = reinterpret_cast<DWORD>(frame);
  context->Eip = reinterpret_cast<DWORD>(&nejvetsi_FaultTrampoline);
}
#else
bool RaisingNow(const CONTEXT*) { return raising; }

// The trampoline writes its machine frame itself, below the fault's stack
// pointer and below the page an overflow touched (which becomes the guard
// page again): the dispatcher's own frames lie there now, the context among
// them, so nothing may be written there yet. Address + 1 as on 32-bit x86:
// the unwinder takes the place before a return address.
void Redirect(CONTEXT* context, uintptr_t address, uintptr_t guard_page) {
  raising = true;
  uintptr_t free_below = context->Rsp;
  if (guard_page != 0 && guard_page < free_below) free_below = guard_page;
  context->R10 = context->Rsp;
  context->R11 = static_cast<DWORD64>(address + 1);
  context->Rsp = (free_below - kMachineFrameSize) & ~uintptr_t{15};
  context->Rip = reinterpret_cast<DWORD64>(&nejvetsi_FaultTrampoline);
}
#endif

uintptr_t StackPointer(const CONTEXT* context) {
#if defined(__i386__)
  return context->Esp;
#else
  return context->Rsp;
#endif
}

LONG CALLBACK OnException(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD* exception = pointers->ExceptionRecord;
  CONTEXT* context = pointers->ContextRecord;
  if (passing_to_system || fault_raiser == nullptr ||
      ::GetCurrentThreadId() != fault_thread ||
      !IsHardwareFault(exception->ExceptionCode)) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  const uintptr_t address =
      reinterpret_cast<uintptr_t>(exception->ExceptionAddress);
  // A fault while a fault is being raised is left to the system: its stack
  // is in use.
  if (address < image_start || address >= image_end || RaisingNow(context)) {
    return EXCEPTION_CONTINUE_SEARCH;
  }

  FaultRecord& record = pending_record;
  record = FaultRecord();
  record.code = exception->ExceptionCode;
  record.address = address;
  record.parameter_count =
      exception->NumberParameters < 2 ? exception->NumberParameters : 2;
  for (uint32_t i = 0; i < record.parameter_count; ++i) {
    record.parameters[i] = exception->ExceptionInformation[i];
  }

  // The page the overflow touched: the system names it as it names the
  // address of an access violation; else the one just below the stack
  // pointer, where the next push goes.
  pending_guard_page = 0;
  if (record.code == kStatusStackOverflow) {
    pending_guard_page =
        PageOf(record.parameter_count == 2 ? record.parameters[1]
                                           : StackPointer(context) - 1);
  }

  Redirect(context, address, pending_guard_page);
  return EXCEPTION_CONTINUE_EXECUTION;
}

void NoteImageBounds() {
  const auto* base =
      reinterpret_cast<const unsigned char*>(::GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt =
      reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  image_start = reinterpret_cast<uintptr_t>(base);
  image_end = image_start + nt->OptionalHeader.SizeOfImage;
}

}  // namespace

bool InstallFaultHandlers(FaultRaiser raiser) {
  NoteImageBounds();
  SYSTEM_INFO system;
  ::GetSystemInfo(&system);
  page_size = system.dwPageSize;
  ULONG reserve = kOverflowReserve;
  ::SetThreadStackGuarantee(&reserve);
  ArmReserveGuard();
  // A fault left to the system (one outside the program's image that the
  // DLL it happened in does not take itself) ends the process with its code
  // at once: the error-report dialog would first wait for someone to close
  // it, and hold a parent that waits for the process, a script, with it.
  ::SetErrorMode(::GetErrorMode() | SEM_NOGPFAULTERRORBOX);
  fault_thread = ::GetCurrentThreadId();
  fault_raiser = raiser;
  passing_to_system = false;
  if (handler_handle == nullptr) {
    handler_handle = ::AddVectoredExceptionHandler(1, &OnException);
  }
  return handler_handle != nullptr;
}

void RemoveFaultHandlers() {
  if (handler_handle != nullptr) {
    ::RemoveVectoredExceptionHandler(handler_handle);
    handler_handle = nullptr;
  }
  fault_raiser = nullptr;
}

}  // namespace nejvetsi::platform

extern "C" void nejvetsi_RaiseFromFault() {
  using nejvetsi::platform::fault_raiser;
  using nejvetsi::platform::passing_to_system;
  using nejvetsi::platform::pending_record;
  const nejvetsi::platform::FaultRecord record = pending_record;
  const nejvetsi::platform::FaultRaiser raiser = fault_raiser;
  // This frame lies below the page the overflow touched, or on a stack of
  // its own: the page is free to guard again.
  if (nejvetsi::platform::pending_guard_page != 0) {
    nejvetsi::platform::ArmGuardPage(nejvetsi::platform::pending_guard_page);
    nejvetsi::platform::pending_guard_page = 0;
  }
#if defined(__x86_64__)
  // Cleared as the exception leaves this frame, once its handler is found.
  struct RaisingEnds {
    ~RaisingEnds() { nejvetsi::platform::raising = false; }
  } raising_ends;
#endif
  if (raiser != nullptr) raiser(record);

  // Not raised: the same exception again, left this time to the system's
  // default action, which ends the process with its code.
  passing_to_system = true;
  ULONG_PTR parameters[2] = {record.parameters[0], record.parameters[1]};
  ::RaiseException(record.code, EXCEPTION_NONCONTINUABLE,
                   record.parameter_count, parameters);
  for (;;) {
  }
}
