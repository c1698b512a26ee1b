/*
 * Console() looks up the services anew on each call: the pointer last set, or SystemConsole()
 * while it is null.
 */
#include "platform/console_io.h"

namespace nejvetsi::platform {
namespace {

// Not owned: the object must outlive its time here.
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
