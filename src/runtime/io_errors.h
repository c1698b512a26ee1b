// The I/O exception: a pending IoStatus code turned into an EInOutError with
// the message of its code.
#ifndef NEJVETSI_RUNTIME_IO_ERRORS_H_
#define NEJVETSI_RUNTIME_IO_ERRORS_H_

#include <cstdint>
#include <string>

#include "runtime/exception_classes.h"

namespace nejvetsi::runtime {

// The message for an I/O code: its row of the I/O code table, else
// "I/O error %d" with the code.
std::u16string IoErrorMessage(int32_t code);

// Start-up: looks up the table's messages, so that a language file's texts
// are kept now (LoadRunErrorMessages calls it).
void LoadIoErrorMessages();

// Takes the code from IoStatus, sets IoStatus to 0 (the only place that
// does), and makes the EInOutError for it.
EInOutError* MakeIoException();

}  // namespace nejvetsi::runtime

#endif  // NEJVETSI_RUNTIME_IO_ERRORS_H_
