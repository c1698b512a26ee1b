// Handlers: TryExcept runs a body and hands the exceptions of a class (and
// of the classes derived from it) to a handler.
//
//   TryExcept<Exception>(
//       [&] { ...statements... },
//       [&](Exception& e) { ...e.ClassName(), e.Message()... });
//
// The handler may also take the raise address: (E& e, uintptr_t address).
//
// A body may return a HeldRaise (held_raise.h): its statements then end with
// checks that hand their exception back instead of throwing it, and a held
// object is matched and handled exactly as a thrown one. One that this
// handler does not take is thrown on from here, unchanged.
//
// What is matched:
//   - a raised object (RaisedException): taken when its class is E or
//     derives from it, else passed on outwards untouched;
//   - a system exception (SystemExceptionSignal, a hardware fault or a
//     floating-point trap): the unit is reset first (ResetFpu), then the
//     class that SystemExceptionHook gives for the record decides, and the
//     object is made only when this handler takes it. With the hook not
//     installed it is passed on;
//   - anything else is passed on.
// While the handler runs, its exception is the innermost current exception;
// when the handler ends, FinishException frees the object (the objects made
// in advance excepted). An exception leaving the handler frees the handled
// object as it passes outwards, unless it is that same object raised again.
//
// The handler runs after the body's frames are gone, so a stack overflow in
// the body leaves it room to work.
#ifndef NEJVETSI_RUNTIME_EXCEPTION_HANDLING_H_
#define NEJVETSI_RUNTIME_EXCEPTION_HANDLING_H_

#include <cstdint>
#include <type_traits>

#include "runtime/current_exception.h"
#include "runtime/exception_classes.h"
#include "runtime/fpu.h"
#include "runtime/held_raise.h"
#include "runtime/system_exception.h"
#include "runtime/system_exception_classes.h"

namespace nejvetsi::runtime {
namespace internal {

template <class E, class Handler>
void RunHandler(CurrentExceptionEntry& entry, Handler& handler) {
  EnterCurrentException(&entry);
  try {
    E& object = static_cast<E&>(*entry.object);
    if constexpr (std::is_invocable_v<Handler&, E&, uintptr_t>) {
      handler(object, entry.raise_address);
    } else {
      handler(object);
    }
  } catch (RaisedException& raised) {
    LeaveCurrentException();
    if (raised.object != entry.object) FreeObject(entry.object);
    throw;
  } catch (...) {
    LeaveCurrentException();
    FreeObject(entry.object);
    throw;
  }
  FinishException();
}

// Runs body. True, with entry filled in, when it raised an exception that a
// handler of class E takes; false when it ran through. Every other exception
// goes on outwards.
template <class E, class Body>
bool TakeWhatBodyRaises(Body& body, CurrentExceptionEntry& entry) {
  HeldRaise held;
  try {
    if constexpr (std::is_same_v<std::invoke_result_t<Body&>, HeldRaise>) {
      held = body();
    } else {
      body();
    }
  } catch (RaisedException& raised) {
    if (raised.object == nullptr || !raised.object->InheritsFrom(E::kClass)) {
      throw;
    }
    entry.object = raised.object;
    entry.raise_address = raised.raise_address;
    return true;
  } catch (const SystemExceptionSignal& signal) {
    runtime::ResetFpu();
    const SystemExceptionHookFunctions hook = SystemExceptionHook;
    if (!hook.installed() ||
        !InheritsFrom(hook.class_of(signal.record()), E::kClass)) {
      throw;
    }
    NoteSystemExceptionTaken();
    entry.object = hook.make(signal.record());
    entry.raise_address = signal.record().address;
    return true;
  }
  if (!held) return false;
  // Not taken here: on outwards, as the throw would have gone.
  if (!held.object->InheritsFrom(E::kClass)) {
    RaiseObject(held.object, held.raise_address);
  }
  entry.object = held.object;
  entry.raise_address = held.raise_address;
  return true;
}

}  // namespace internal

template <class E, class Body, class Handler>
void TryExcept(Body&& body, Handler&& handler) {
  static_assert(std::is_base_of_v<TObject, E>,
                "a handler names a class of the exception tree");
  CurrentExceptionEntry entry;
  if (internal::TakeWhatBodyRaises<E>(body, entry)) {
    internal::RunHandler<E>(entry, handler);
  }
}

}  // namespace nejvetsi::runtime

#endif  // NEJVETSI_RUNTIME_EXCEPTION_HANDLING_H_
