// The program's own work: prompt, read two numbers, write the larger, wait
// for one more line. Any exception of this system on the way is reported in
// one line on standard output instead.
#ifndef NEJVETSI_DIALOGUE_DIALOGUE_H_
#define NEJVETSI_DIALOGUE_DIALOGUE_H_

namespace nejvetsi::dialogue {

// The first if it is greater than the second, else the second (equal values
// and signed zeros give the second). Compared exactly as extended values; a
// NaN raises the invalid-operation trap.
double Max(double first, double second);

// Steps 1 to 8 under the dialogue's handler for Exception. Start-up must have
// run; an exception raised by the handler itself leaves this function.
void RunDialogue();

}  // namespace nejvetsi::dialogue

#endif  // NEJVETSI_DIALOGUE_DIALOGUE_H_
