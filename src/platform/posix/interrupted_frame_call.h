// 64-bit POWER: the fault raiser called in a frame whose unwind information
// is the interrupted code's own context, so that the exception it throws
// passes into the faulting function without the unwinder having to know
// the system's signal trampoline.
//
// The unwinder recognises a signal frame by the instructions at the
// handler's return address: the kernel's own trampoline, in the vDSO, which
// also has unwind information. qemu-ppc64le (7.2) returns into a trampoline
// of its own, with neither the kernel's instructions nor unwind information
// and with the frame 16 bytes off where the kernel puts it: the unwinder
// then finds no frame above the handler and the C++ run-time terminates.
// The frame of CallInInterruptedFrame describes itself as a signal frame
// whose registers and return address are those the context saved, which
// holds on the hardware and under the emulator alike.
#ifndef NEJVETSI_PLATFORM_POSIX_INTERRUPTED_FRAME_CALL_H_
#define NEJVETSI_PLATFORM_POSIX_INTERRUPTED_FRAME_CALL_H_

#if defined(__powerpc64__)

#include <ucontext.h>

#include "platform/faults.h"

namespace nejvetsi::platform {

// Calls raiser(record) in that frame; returns only if the raiser does.
void CallInInterruptedFrame(const ucontext_t& context, FaultRaiser raiser,
                            const FaultRecord& record);

}  // namespace nejvetsi::platform

#endif  // __powerpc64__

#endif  // NEJVETSI_PLATFORM_POSIX_INTERRUPTED_FRAME_CALL_H_
