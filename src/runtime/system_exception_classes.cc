#include "runtime/system_exception_classes.h"

#include <string>
#include <string_view>

#include "platform/faults.h"
#include "platform/module_info.h"
#include "runtime/message_texts.h"
#include "runtime/run_errors.h"
#include "runtime/text_format.h"

namespace nejvetsi::runtime {
namespace {

struct SystemCodeRow {
  uint32_t code;
  int kind;
};

constexpr SystemCodeRow kSystemCodeRows[] = {
    {0xC0000005, kRunErrorAccessViolation},  // STATUS_ACCESS_VIOLATION
    {0xC000008C, kRunErrorRange},            // STATUS_ARRAY_BOUNDS_EXCEEDED
    {0xC000008D, kRunErrorUnderflow},        // STATUS_FLOAT_DENORMAL_OPERAND
    {0xC000008E, kRunErrorZeroDivide},       // STATUS_FLOAT_DIVIDE_BY_ZERO
    {0xC000008F, kRunErrorInvalidOp},        // STATUS_FLOAT_INEXACT_RESULT
    {0xC0000090, kRunErrorInvalidOp},        // STATUS_FLOAT_INVALID_OPERATION
    {0xC0000091, kRunErrorOverflow},         // STATUS_FLOAT_OVERFLOW
    {0xC0000092, kRunErrorInvalidOp},        // STATUS_FLOAT_STACK_CHECK
    {0xC0000093, kRunErrorUnderflow},        // STATUS_FLOAT_UNDERFLOW
    {0xC0000094, kRunErrorDivByZero},        // STATUS_INTEGER_DIVIDE_BY_ZERO
    {0xC0000095, kRunErrorIntOverflow},      // STATUS_INTEGER_OVERFLOW
    {0xC0000096, kRunErrorPrivilege},        // STATUS_PRIVILEGED_INSTRUCTION
    {0xC00000FD, kRunErrorStackOverflow},    // STATUS_STACK_OVERFLOW
    {0xC000013A, kRunErrorControlC},         // STATUS_CONTROL_C_EXIT
};

std::u16string AccessViolationMessage(const ExceptionRecord& record) {
  const std::u16string access =
      LoadResString(record.parameters[0] == 0 ? kTextRead : kTextWrite);
  const uintptr_t accessed = record.parameters[1];
  platform::ModuleInfo module;
  if (platform::FindModuleOfAddress(record.address, &module)) {
    return FormatText(LoadResString(kTextAccessViolationInModule),
                      {FormatArg::Address(record.address),
                       FormatArg::Text(platform::ModuleFileName(module)),
                       FormatArg::Text(access), FormatArg::Address(accessed)});
  }
  return FormatText(LoadResString(kTextAccessViolationNoModule),
                    {FormatArg::Address(record.address),
                     FormatArg::Text(access), FormatArg::Address(accessed)});
}

void RaiseFault(const platform::FaultRecord& fault) {
  ExceptionRecord record;
  record.code = fault.code;
  record.address = fault.address;
  record.parameter_count = fault.parameter_count;
  record.parameters[0] = fault.parameters[0];
  record.parameters[1] = fault.parameters[1];
  RaiseSystemException(record);
}

}  // namespace

SystemExceptionHookFunctions SystemExceptionHook;

int MapSystemCode(uint32_t code) {
  for (const SystemCodeRow& row : kSystemCodeRows) {
    if (row.code == code) return row.kind;
  }
  return kRunErrorExternal;
}

const ClassInfo& SystemExceptionClass(const ExceptionRecord& record) {
  return RunErrorClass(MapSystemCode(record.code));
}

EExternal* MakeSystemException(const ExceptionRecord& record) {
  const int kind = MapSystemCode(record.code);
  EExternal* object = nullptr;
  if (kind == kRunErrorAccessViolation) {
    object = new EAccessViolation(AccessViolationMessage(record));
  } else if (kind == kRunErrorExternal) {
    object =
        new EExternalException(FormatText(RunErrorMessage(kRunErrorExternal),
                                          {FormatArg::Unsigned(record.code)}));
  } else {
    // Every kind of the table above has a class derived from EExternal.
    object = static_cast<EExternal*>(MakeRunErrorObject(kind));
  }
  object->SetRecord(record);
  return object;
}

bool InstallFaultHandlers() {
  return platform::InstallFaultHandlers(&RaiseFault);
}

void RemoveFaultHandlers() { platform::RemoveFaultHandlers(); }

}  // namespace nejvetsi::runtime
