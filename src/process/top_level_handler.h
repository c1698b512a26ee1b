// The handler below every handler of the program: where an exception that no
// other handler takes ends up.
#ifndef NEJVETSI_PROCESS_TOP_LEVEL_HANDLER_H_
#define NEJVETSI_PROCESS_TOP_LEVEL_HANDLER_H_

#include <exception>

namespace nejvetsi::process {

void InstallTopLevelHandler();
void RemoveTopLevelHandler();

// Takes an escaped exception of any kind to its end: the report through
// UnhandledHook and exit code 1, or, while a hook is missing, the fallback
// "Runtime error" line with its code.
[[noreturn]] void HandleEscapedException(std::exception_ptr escaped);

}  // namespace nejvetsi::process

#endif  // NEJVETSI_PROCESS_TOP_LEVEL_HANDLER_H_
