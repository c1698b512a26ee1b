// The end of the process: the top-level handler, where an exception that no
// other handler takes ends up, and the shut-down sequence that every end
// goes through. They call each other: an escaped exception ends in
// shut-down, and a finish step of shut-down that raises goes on to the
// top-level handler.
#ifndef NEJVETSI_PROCESS_PROCESS_END_H_
#define NEJVETSI_PROCESS_PROCESS_END_H_

#include <cstdint>
#include <exception>

#include "runtime/exception_classes.h"

namespace nejvetsi::process {

// Set to 1 at the entry: reports go to the standard handles, not to message
// boxes.
extern uint8_t ConsoleFlag;

// Handed to the system at the end; only EndProcess sets it.
extern int32_t ExitCode;

// Not 0 while a "Runtime error" report is pending for shut-down.
extern uintptr_t ErrorAddress;

// ExitCode = code, then the shut-down sequence. Entered a second time from
// within shut-down (a fallback during a finish step), it goes on with the
// finish steps not yet run.
[[noreturn]] void EndProcess(int32_t code);

// The fallback of a run-time error that no hook turns into an exception
// object: the "Runtime error" report at address during shut-down, code as
// the exit code.
[[noreturn]] void EndWithRunError(int32_t code, uintptr_t address);

// What the top-level handler hands an escaped exception's object to, with
// its raise address: the report and the end with exit code 1. Installed by
// the utilities start step, removed by its finish step.
using UnhandledHookFunction = void (*)(runtime::TObject* object,
                                       uintptr_t address);
extern UnhandledHookFunction UnhandledHook;

// From here on a hardware fault is a system exception, and a run-time error
// that no hook takes ends the process through EndWithRunError.
void InstallTopLevelHandler();
void RemoveTopLevelHandler();

// Takes an escaped exception of any kind to its end: the report through
// UnhandledHook and exit code 1, or, while a hook is missing, the fallback
// "Runtime error" line with its code. An exception raised while one is
// reported is taken to its end in its place; should that go on (a broken
// invariant: the report raising again each time), the process ends as for
// an exception that cannot be reported, with run-time error 217.
[[noreturn]] void HandleEscapedException(std::exception_ptr escaped);

}  // namespace nejvetsi::process

#endif  // NEJVETSI_PROCESS_PROCESS_END_H_
