// The exception machinery's start and finish, run by the utilities start
// step and its finish step.
#ifndef NEJVETSI_PROCESS_EXCEPTION_SETUP_H_
#define NEJVETSI_PROCESS_EXCEPTION_SETUP_H_

namespace nejvetsi::runtime {

// Makes the EOutOfMemory and then the EInvalidPointer object, then installs
// ErrorHook, UnhandledHook and both operations of SystemExceptionHook. The
// messages should have been read first (LoadRunErrorMessages).
void InitExceptions();

// Lets the two objects be freed and frees them, then removes the hooks.
void DoneExceptions();

}  // namespace nejvetsi::runtime

#endif  // NEJVETSI_PROCESS_EXCEPTION_SETUP_H_
