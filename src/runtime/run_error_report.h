// The fallback report line: "Runtime error     at 00000000" filled in place.
#ifndef NEJVETSI_RUNTIME_RUN_ERROR_REPORT_H_
#define NEJVETSI_RUNTIME_RUN_ERROR_REPORT_H_

#include <cstddef>
#include <cstdint>

namespace nejvetsi::runtime {

// The address field has as many hexadecimal digits as a pointer has on this
// build: 8 on the 32-bit one, 16 on the 64-bit one. The words never move.
inline constexpr size_t kRunErrorAddressDigits = sizeof(void*) * 2;
inline constexpr size_t kRunErrorReportLength = 21 + kRunErrorAddressDigits;

// Fills line (kRunErrorReportLength bytes, no terminator): the code in
// decimal written from the 17th character backwards, one digit at least; the
// address in uppercase hexadecimal written from the last character backwards,
// as many digits as it needs, the template's zeros staying in front. Digits
// that would run past the start of their field stop there, so the words of
// the template are never overwritten.
void FormatRunErrorReport(int32_t code, uintptr_t address, char* line);

}  // namespace nejvetsi::runtime

#endif  // NEJVETSI_RUNTIME_RUN_ERROR_REPORT_H_
