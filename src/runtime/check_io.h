// The check that ends every I/O statement: a pending IoStatus code becomes
// run-time error 0, which the ErrorHook turns into the I/O exception.
#ifndef NEJVETSI_RUNTIME_CHECK_IO_H_
#define NEJVETSI_RUNTIME_CHECK_IO_H_

#include "runtime/held_raise.h"
#include "runtime/io_status.h"
#include "runtime/run_errors.h"

namespace nejvetsi::runtime {

// Ends an I/O statement: with a code pending, run-time error 0 at the code
// address right after the call that raises it, in the statement's own code;
// otherwise nothing. Leaves IoStatus alone. Inline by rule, so that between
// the statement's frame and the throw there is only the raise's own frame
// (the unwinder searches and unwinds each frame on the way, twice), and so
// that the raise's return address lies in the statement's code.
[[gnu::always_inline]] inline void CheckIo() {
  if (IoStatus != 0) [[unlikely]] {
    RaiseIoErrorAfterCall();
  }
}

// CheckIo for a statement in the body of a TryExcept, which returns what this
// returns when it holds an object: the same exception, held instead of
// thrown (held_raise.h). Nothing held when no code is pending. Inline by
// rule, as CheckIo is; and the raise is a call, never a jump (which a
// statement returning its result at once would otherwise get), so that its
// return address is the statement's own.
[[gnu::always_inline]] inline HeldRaise CheckIoHeld() {
  if (IoStatus != 0) [[unlikely]] {
    const HeldRaise raise = HoldIoErrorAfterCall();
    // Something after the call, in the compiler's eyes: no sibling call.
    asm volatile("" ::: "memory");
    return raise;
  }
  return {};
}

}  // namespace nejvetsi::runtime

#endif  // NEJVETSI_RUNTIME_CHECK_IO_H_
