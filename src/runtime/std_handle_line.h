// A line written straight to a standard handle, past the text streams: the
// reports at the end of the process, which must reach the system whatever
// state the streams are in.
#ifndef NEJVETSI_RUNTIME_STD_HANDLE_LINE_H_
#define NEJVETSI_RUNTIME_STD_HANDLE_LINE_H_

#include <cstdint>

#include "runtime/line_end.h"

namespace nejvetsi::runtime {

// The end of every line the program writes.

// One WriteFile of the count bytes, then one of kLineEnd, to the standard
// handle which (GetStdHandle's argument). The results are not looked at:
// nothing is left to tell of a failure.
void WriteStdHandleLine(int32_t which, const uint8_t* bytes, uint32_t count);

}  // namespace nejvetsi::runtime

#endif  // NEJVETSI_RUNTIME_STD_HANDLE_LINE_H_
