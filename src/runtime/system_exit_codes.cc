#include "runtime/system_exit_codes.h"

namespace nejvetsi::runtime {
namespace {

struct SystemExitCode {
  uint32_t system_code;
  int32_t run_error_code;
};

constexpr SystemExitCode kSystemExitCodes[] = {
    {0xC0000094, 200},  // integer division by zero
    {0xC000008E, 200},  // floating-point division by zero
    {0xC000008C, 201},  // array bounds exceeded
    {0xC00000FD, 202},  // stack overflow
    {0xC0000091, 205},  // floating-point overflow
    {0xC0000093, 206},  // floating-point underflow
    {0xC000008D, 206},  // denormal operand
    {0xC0000090, 207},  // invalid operation
    {0xC000008F, 207},  // inexact result
    {0xC0000092, 207},  // stack check
    {0xC0000095, 215},  // integer overflow
    {0xC0000005, 216},  // access violation
    {0xC000013A, 217},  // control-C exit
    {0xC0000096, 218},  // privileged instruction
};
constexpr int32_t kOtherSystemCode = 255;

}  // namespace

int32_t RunErrorCodeOfSystemCode(uint32_t system_code) {
  for (const SystemExitCode& entry : kSystemExitCodes) {
    if (entry.system_code == system_code) return entry.run_error_code;
  }
  return kOtherSystemCode;
}

}  // namespace nejvetsi::runtime
