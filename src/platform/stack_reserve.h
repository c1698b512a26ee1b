// A check that the thread's stack still has room for work that could not
// pass a stack overflow on as an exception: the unwinder's own raise, a C
// library routine declared not to throw.
#ifndef NEJVETSI_PLATFORM_STACK_RESERVE_H_
#define NEJVETSI_PLATFORM_STACK_RESERVE_H_

#include <cstddef>

namespace nejvetsi::platform {

// Enough for the deepest such call: the raise of a C++ exception (the
// unwinder's contexts and the personality routine) takes some 2 KB.
inline constexpr size_t kStackReserve = 4096;

// Touches the stack kStackReserve bytes below the caller's frame. A stack
// that is about to run out overflows here, in a frame built for faults to
// throw through, so that the overflow arrives as the stack-overflow fault
// at the caller; then the call that needs the room is never begun.
void ProbeStackReserve();

}  // namespace nejvetsi::platform

#endif  // NEJVETSI_PLATFORM_STACK_RESERVE_H_
