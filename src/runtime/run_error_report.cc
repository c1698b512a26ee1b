#include "runtime/run_error_report.h"

#include <cstring>

namespace nejvetsi::runtime {
namespace {

// "Runtime error" and five spaces hold the code, whose last digit is the 17th
// character; " at " follows, then the address field.
constexpr char kWords[] = "Runtime error     at ";
constexpr size_t kWordsLength = sizeof(kWords) - 1;  // 21
constexpr size_t kCodeLastIndex = 16;                // the 17th character
constexpr size_t kCodeFirstIndex = 14;               // after "Runtime error "

}  // namespace

void FormatRunErrorReport(int32_t code, uintptr_t address, char* line) {
  std::memcpy(line, kWords, kWordsLength);
  std::memset(line + kWordsLength, '0', kRunErrorAddressDigits);

  // The exit code of a process is unsigned to the system; so is this field.
  uint32_t value = static_cast<uint32_t>(code);
  size_t at = kCodeLastIndex;
  do {
    line[at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && at-- > kCodeFirstIndex);

  constexpr char kHex[] = "0123456789ABCDEF";
  at = kRunErrorReportLength - 1;
  while (address != 0 && at >= kWordsLength) {
    line[at--] = kHex[address & 0xF];
    address >>= 4;
  }
}

}  // namespace nejvetsi::runtime
