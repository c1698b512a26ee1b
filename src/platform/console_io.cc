// The console services in force: the system's own, or a test's stand-in.
#include "platform/console_io.h"

namespace nejvetsi::platform {
namespace {

ConsoleServices* services_for_testing = nullptr;

}  // namespace

ConsoleServices& Console() {
  return services_for_testing != nullptr ? *services_for_testing
                                         : SystemConsole();
}

void SetConsoleForTesting(ConsoleServices* services) {
  services_for_testing = services;
}

}  // namespace nejvetsi::platform
