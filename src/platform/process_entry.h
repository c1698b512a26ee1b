// What the platform layer must learn about the process before anything else
// runs.
#ifndef NEJVETSI_PLATFORM_PROCESS_ENTRY_H_
#define NEJVETSI_PLATFORM_PROCESS_ENTRY_H_

namespace nejvetsi::platform {

// The first call of main, before anything opens a file.
//
// Notes which standard handles the process was given: a handle missing at
// entry stays missing for the whole run, even when a file the program opens
// later happens to get its number. Also makes a write to a pipe whose reader
// has gone, or one beyond the file-size limit, fail with an error instead of
// ending the process.
//
// Until it has run, the standard handles are looked up afresh on every call.
// Calling it again notes the handles anew (tests do this in child processes).
void StartPlatform();

}  // namespace nejvetsi::platform

#endif  // NEJVETSI_PLATFORM_PROCESS_ENTRY_H_
