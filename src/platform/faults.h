// Hardware faults (a bad memory access, an illegal instruction, an integer
// division by zero, a stack overflow) turned into system exception records
// with the Windows codes, as structured exceptions give them on Windows.
//
// The raiser is called on the faulting thread, in the fault's own context as
// far as unwinding is concerned, and is meant to throw: the exception then
// passes through the fault into the code that faulted, which must be built
// with -fnon-call-exceptions. If the raiser returns, the fault is left to the
// system's default action.
#ifndef NEJVETSI_PLATFORM_FAULTS_H_
#define NEJVETSI_PLATFORM_FAULTS_H_

#include <cstdint>

namespace nejvetsi::platform {

inline constexpr uint32_t kStatusAccessViolation = 0xC0000005;
inline constexpr uint32_t kStatusIllegalInstruction = 0xC000001D;
inline constexpr uint32_t kStatusArrayBoundsExceeded = 0xC000008C;
inline constexpr uint32_t kStatusFloatDenormalOperand = 0xC000008D;
inline constexpr uint32_t kStatusFloatDivideByZero = 0xC000008E;
inline constexpr uint32_t kStatusFloatInexactResult = 0xC000008F;
inline constexpr uint32_t kStatusFloatInvalidOperation = 0xC0000090;
inline constexpr uint32_t kStatusFloatOverflow = 0xC0000091;
inline constexpr uint32_t kStatusFloatUnderflow = 0xC0000093;
inline constexpr uint32_t kStatusIntegerDivideByZero = 0xC0000094;
inline constexpr uint32_t kStatusIntegerOverflow = 0xC0000095;
inline constexpr uint32_t kStatusStackOverflow = 0xC00000FD;

// Access violation parameters[0]: what the faulting instruction did.
inline constexpr uintptr_t kAccessRead = 0;
inline constexpr uintptr_t kAccessWrite = 1;
inline constexpr uintptr_t kAccessExecute = 8;

struct FaultRecord {
  uint32_t code = 0;
  uintptr_t address = 0;  // the faulting instruction
  uint32_t parameter_count = 0;
  // Access violation and stack overflow: the access, the address accessed.
  uintptr_t parameters[2] = {0, 0};
};

using FaultRaiser = void (*)(const FaultRecord& record);

// Makes faults on the calling thread reach raiser. A stack overflow is
// caught too, and every later one as the first: the raiser runs where the
// exhausted stack cannot hurt it (an alternate signal stack on POSIX, a
// stack of its own on 32-bit Windows, a reserve kept below a guard page on
// 64-bit Windows). Returns false when the system refused.
bool InstallFaultHandlers(FaultRaiser raiser);

// Gives the faults back to the system's default action.
void RemoveFaultHandlers();

}  // namespace nejvetsi::platform

#endif  // NEJVETSI_PLATFORM_FAULTS_H_
