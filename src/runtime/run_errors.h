// Run-time errors: the 27 kinds, each with its class, its message and the
// exit code that the fallback ends the process with, and the one way to
// raise them, RaiseRunError.
//
// With ErrorHook installed (from the utilities start step to its finish
// step) a run-time error becomes an exception object; without it the
// fallback ends the process.
#ifndef NEJVETSI_RUNTIME_RUN_ERRORS_H_
#define NEJVETSI_RUNTIME_RUN_ERRORS_H_

#include <cstdint>
#include <string>

#include "runtime/exception_classes.h"
#include "runtime/held_raise.h"

namespace nejvetsi::runtime {

enum RunErrorKind : int {
  kRunErrorIo = 0,
  kRunErrorOutOfMemory = 1,
  kRunErrorInvalidPointer = 2,
  kRunErrorDivByZero = 3,
  kRunErrorRange = 4,
  kRunErrorIntOverflow = 5,
  kRunErrorInvalidOp = 6,
  kRunErrorZeroDivide = 7,
  kRunErrorOverflow = 8,
  kRunErrorUnderflow = 9,
  kRunErrorInvalidCast = 10,
  kRunErrorAccessViolation = 11,
  kRunErrorPrivilege = 12,
  kRunErrorControlC = 13,
  kRunErrorStackOverflow = 14,
  kRunErrorVariantConversion = 15,
  kRunErrorVariantOperation = 16,
  kRunErrorVariantDispatch = 17,
  kRunErrorVariantCreation = 18,
  kRunErrorVariantArgument = 19,
  kRunErrorVariantIndex = 20,
  kRunErrorAssertion = 21,
  kRunErrorExternal = 22,
  kRunErrorIntfCast = 23,
  kRunErrorSafecall = 24,
  kRunErrorMonitorLock = 25,
  kRunErrorNoMonitorSupport = 26,
};
inline constexpr int kRunErrorKindCount = 27;

// The class of kind (0 to 26).
const ClassInfo& RunErrorClass(int kind);

// The exit code the fallback ends the process with: kind 0 (and any kind
// outside the table) the low eight bits of IoStatus; kind 22, which only a
// system exception gives, 255.
int32_t RunErrorCode(int kind);

// Start-up: looks the resource module up and, when a language file is in
// use, the messages of kinds 1 to 26 and of the I/O codes, so that the
// file's texts are kept now, while there is memory; each later lookup finds
// its text kept (or built in) and needs none.
void LoadRunErrorMessages();

// The message of kind 1 to 26, unformatted.
std::u16string RunErrorMessage(int kind);

// A new object of the class of kind 3 to 26 with its message. The record of
// a system exception is attached by MakeSystemException.
Exception* MakeRunErrorObject(int kind);

// The ErrorHook: kind 1 and 2 raise the objects made in advance, kinds 3 to
// 26 a new object of their row, kind 0 and any other the I/O exception; the
// raise address is address.
[[noreturn]] void RaiseRunErrorObject(int kind, uintptr_t address);

using ErrorHookFunction = void (*)(int kind, uintptr_t address);
extern ErrorHookFunction ErrorHook;

// What ends the process for a run-time error while ErrorHook is missing, and
// for a fault that no handler can take: the one way from the run-time up to
// shut-down, which lies in the layer above. The program's entry puts
// shut-down behind it as it installs the top-level handler (noting
// error_address for the "Runtime error" report); until then it ends the
// process at once with exit_code, writing nothing. It must not return.
using RunErrorFallbackFunction = void (*)(int32_t exit_code,
                                          uintptr_t error_address);
extern RunErrorFallbackFunction RunErrorFallback;

// The end of a run-time error that no exception object carries: through
// RunErrorFallback, and at once with exit_code should it come back.
[[noreturn]] void EndByRunErrorFallback(int32_t exit_code,
                                        uintptr_t error_address);

// Raises run-time error kind at address, the code address that stands for
// where it happened.
[[noreturn]] void RaiseRunError(int kind, uintptr_t address);

// Run-time error 0, the I/O check's, at the code address right after the call
// of this (CheckIo's raise). RaiseRunError and the usual ErrorHook are taken
// into it in whole, so that the throw is made in this one frame: every frame
// between a throw and its handler is searched and unwound, twice.
[[noreturn, gnu::noinline, gnu::cold]] void RaiseIoErrorAfterCall();

// The same run-time error 0, held rather than thrown (held_raise.h): with the
// usual ErrorHook installed, the object that it would raise, at the code
// address right after the call of this. With any other hook this calls the
// hook as RaiseIoErrorAfterCall does, and without one the fallback ends the
// process; neither comes back here.
[[nodiscard, gnu::noinline, gnu::cold]] HeldRaise HoldIoErrorAfterCall();

// The two objects of kinds 1 and 2, made once and raised again each time:
// made (not freeable) by MakeHeapExceptionObjects, freed by
// FreeHeapExceptionObjects. nullptr outside that span.
void MakeHeapExceptionObjects();
void FreeHeapExceptionObjects();
EOutOfMemory* OutOfMemoryObject();
EInvalidPointer* InvalidPointerObject();

}  // namespace nejvetsi::runtime

#endif  // NEJVETSI_RUNTIME_RUN_ERRORS_H_
