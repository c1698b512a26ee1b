// The exception machinery: its hooks and the two objects made in advance,
// installed by the utilities start step and removed by its finish step.
// While they are missing, run-time errors, system exceptions and escaped
// exceptions take the fallbacks.
#ifndef NEJVETSI_PROCESS_EXCEPTION_SETUP_H_
#define NEJVETSI_PROCESS_EXCEPTION_SETUP_H_

namespace nejvetsi::process {

// Makes the EOutOfMemory and then the EInvalidPointer object, then installs
// ErrorHook, UnhandledHook and both operations of SystemExceptionHook. The
// messages should have been read first (LoadRunErrorMessages).
void InitExceptions();

// Lets the two objects be freed and frees them, then removes the hooks.
void DoneExceptions();

}  // namespace nejvetsi::process

#endif  // NEJVETSI_PROCESS_EXCEPTION_SETUP_H_
