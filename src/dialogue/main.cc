// The program's entry.
#include "dialogue/dialogue.h"
#include "process/process.h"
#include "process/startup.h"

int main() {
  // Everything, the notes on the standard handles included, happens under
  // the fault handlers that RunProgram installs first.
  nejvetsi::process::RunProgram(nejvetsi::process::kRunTimeSteps,
                                nejvetsi::dialogue::RunDialogue);
}
