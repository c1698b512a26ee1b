// The program's entry.
#include "dialogue/dialogue.h"
#include "platform/process_entry.h"
#include "process/process.h"

int main() {
  // Which standard handles the process got is noted before anything can open
  // a file in a closed one's place.
  nejvetsi::platform::StartPlatform();
  nejvetsi::runtime::RunProgram(nejvetsi::dialogue::RunDialogue);
}
