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
// trampoline runs on the thread's own stack, just below the fault's stack
// pointer; the thread keeps a guaranteed reserve for handling a stack
// overflow there.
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
// Entered with rsp the fault's own and r11 (volatile, free at a fault) the
// return address to claim. Its push makes the state of a function just
// called from the faulting instruction; from there the body's unwind codes
// hold: rbp pushed, then the frame pointer, so that the stack may be
// aligned for the call whatever the fault's stack pointer was. The push is
// outside any function's table; nothing faults there but an overflow past
// the reserve, which the handler then leaves to the system.
asm(R"(
    .text
    .globl nejvetsi_FaultTrampoline
    .def nejvetsi_FaultTrampoline; .scl 2; .type 32; .endef
nejvetsi_FaultTrampoline:
    pushq %r11
    .def nejvetsi_FaultTrampolineFrame; .scl 3; .type 32; .endef
nejvetsi_FaultTrampolineFrame:
    .seh_proc nejvetsi_FaultTrampolineFrame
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
#else
// What the thread's stack keeps in reserve past an overflow: room for the
// dispatcher, the raiser and both phases of the unwinder.
constexpr ULONG kOverflowReserve = 64 * 1024;
// Set from the redirection until the raiser's frame is left: a fault in
// between is one of raising a fault, left to the system.
bool raising = false;
#endif

FaultRaiser fault_raiser = nullptr;
PVOID handler_handle = nullptr;
// The thread whose faults are raised; the one stack of the trampoline is its.
DWORD fault_thread = 0;

// The program's own image. Only a fault inside it is turned into a throw:
// only its code has the unwind tables that a throw needs, and faults inside
// the system's DLLs may be ones they catch themselves.
uintptr_t image_start = 0;
uintptr_t image_end = 0;

// The fault being raised, between the handler and the trampoline.
FaultRecord pending_record;
bool passing_to_system = false;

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
void Redirect(CONTEXT* context, uintptr_t address) {
  auto* frame = reinterpret_cast<DWORD*>(fault_stack + kFaultStackSize - 16);
  frame[0] = static_cast<DWORD>(address + 1);
  frame[1] = context->Esp;
  context->Esp = reinterpret_cast<DWORD>(frame);
  context->Eip = reinterpret_cast<DWORD>(&nejvetsi_FaultTrampoline);
}
#else
bool RaisingNow(const CONTEXT*) { return raising; }

// The trampoline pushes the claimed return address itself, below the
// fault's stack pointer: the dispatcher's own frames lie there now, the
// context among them, so nothing may be written there yet. Address + 1 as on
// 32-bit x86: the unwinder takes the place before a return address.
void Redirect(CONTEXT* context, uintptr_t address) {
  raising = true;
  context->R11 = static_cast<DWORD64>(address + 1);
  context->Rip = reinterpret_cast<DWORD64>(&nejvetsi_FaultTrampoline);
}
#endif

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

  Redirect(context, address);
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
#if defined(__x86_64__)
  ULONG reserve = kOverflowReserve;
  ::SetThreadStackGuarantee(&reserve);
#endif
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
