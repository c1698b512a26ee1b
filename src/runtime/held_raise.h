// A held raise: an exception object raised without a throw, handed back
// from statement to statement up to the TryExcept whose body they are.
//
// Why: a throw costs the unwinder about 3,000 instructions for each frame
// between it and its handler, and it walks them twice (once to find the
// handler, once to unwind to it), even when the handler sits in the frame
// right above the failing statement. The usual raise is the check that ends
// a statement (CheckIoHeld), made in the body of a TryExcept a few lines
// away from its handler; held, it reaches that handler by ordinary returns.
// A floating-point trap or a fault, met deep inside the arithmetic or in a
// signal handler, is still thrown, and so is any raise outside such a body.
//
// How: a body's statements end with a check that returns a HeldRaise, and
// the body returns the first one that holds an object:
//
//   TryExcept<Exception>(
//       []() -> HeldRaise {
//         ...statement...;
//         if (HeldRaise raise = CheckIoHeld()) return raise;
//         ...
//         return {};
//       },
//       handler);
//
// What it keeps: a held raise is the raise that a throw would have made,
// with nothing but the way up changed.
//   - The object is the one the throw would carry, made by the same code
//     (the usual ErrorHook's), with its class and message; its raise
//     address is the code address right after the call of the check's
//     raise, as for a thrown one. The stack's reserve is checked first, as
//     before every throw.
//   - TryExcept matches it as it matches a thrown one. A handler that takes
//     it sees it as the innermost current exception, and it is freed when
//     the handler ends, or as an exception leaving the handler passes
//     outwards. One that does not take it throws it on, from its own frame,
//     with the same object and raise address, to the handlers outside.
//   - The body returns a held raise at once, so that the statements after
//     the failing one do not run, and its frames are gone before the
//     handler runs, as with a throw.
//   - Only a raise whose outcome is known holds: with another ErrorHook
//     installed the hook is called as ever, and without one the fallback
//     ends the process.
// A HeldRaise must not be dropped: it owns its object until a handler takes
// it ([[nodiscard]] makes dropping one an error under the warnings in use).
#ifndef NEJVETSI_RUNTIME_HELD_RAISE_H_
#define NEJVETSI_RUNTIME_HELD_RAISE_H_

#include <cstdint>

#include "platform/stack_reserve.h"
#include "runtime/exception_classes.h"

namespace nejvetsi::runtime {

// Nothing raised (object nullptr), or the object raised and its
// RaiseAddress, as a RaisedException would carry them.
struct [[nodiscard]] HeldRaise {
  TObject* object = nullptr;
  uintptr_t raise_address = 0;

  explicit operator bool() const { return object != nullptr; }
};

// RaiseObject without the throw: object with raise_address as its
// RaiseAddress, for the statement to return. The reserve is checked as
// RaiseObject checks it, so that a stack about to run out overflows at the
// same place whichever way the raise then goes.
[[gnu::always_inline]] inline HeldRaise HoldObject(TObject* object,
                                                   uintptr_t raise_address) {
  platform::ProbeStackReserve();
  return HeldRaise{object, raise_address};
}

}  // namespace nejvetsi::runtime

#endif  // NEJVETSI_RUNTIME_HELD_RAISE_H_
