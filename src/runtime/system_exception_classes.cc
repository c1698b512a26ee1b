#include "runtime/system_exception_classes.h"

#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "platform/console_io.h"
#include "platform/faults.h"
#include "platform/module_info.h"
#include "platform/process_exit.h"
#include "platform/program_code.h"
#include "runtime/message_texts.h"
#include "runtime/run_error_report.h"
#include "runtime/run_errors.h"
#include "runtime/std_handle_line.h"
#include "runtime/text_format.h"

namespace nejvetsi::runtime {
namespace {

// Codes of the table that no fault of this system makes, so the platform
// layer has no name for them.
constexpr uint32_t kStatusFloatStackCheck = 0xC0000092;
constexpr uint32_t kStatusPrivilegedInstruction = 0xC0000096;
constexpr uint32_t kStatusControlCExit = 0xC000013A;

struct SystemCodeRow {
  uint32_t code;
  int kind;
};

constexpr SystemCodeRow kSystemCodeRows[] = {
    {platform::kStatusAccessViolation, kRunErrorAccessViolation},
    {platform::kStatusArrayBoundsExceeded, kRunErrorRange},
    {platform::kStatusFloatDenormalOperand, kRunErrorUnderflow},
    {platform::kStatusFloatDivideByZero, kRunErrorZeroDivide},
    {platform::kStatusFloatInexactResult, kRunErrorInvalidOp},
    {platform::kStatusFloatInvalidOperation, kRunErrorInvalidOp},
    {platform::kStatusFloatOverflow, kRunErrorOverflow},
    {kStatusFloatStackCheck, kRunErrorInvalidOp},
    {platform::kStatusFloatUnderflow, kRunErrorUnderflow},
    {platform::kStatusIntegerDivideByZero, kRunErrorDivByZero},
    {platform::kStatusIntegerOverflow, kRunErrorIntOverflow},
    {kStatusPrivilegedInstruction, kRunErrorPrivilege},
    {platform::kStatusStackOverflow, kRunErrorStackOverflow},
    {kStatusControlCExit, kRunErrorControlC},
};

// 2 KB, kept off the stack, which a fault may find nearly exhausted. The
// message is made once the fault has been taken, one at a time.
platform::ModuleInfo fault_module;

std::u16string AccessViolationMessage(const ExceptionRecord& record) {
  const std::u16string access = LoadResString(
      record.parameters[0] == platform::kAccessRead ? kTextRead : kTextWrite);
  const uintptr_t accessed = record.parameters[1];
  platform::ModuleInfo& module = fault_module;
  module.allocation_base = 0;
  module.path_length = 0;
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

// The fault raised last, while no handler has taken it yet.
bool fault_in_flight = false;
ExceptionRecord fault_in_flight_record;
std::terminate_handler previous_terminate = nullptr;

// A fault no handler can take ends as one with no handler installed.
[[noreturn]] void EndUndelivered(const ExceptionRecord& record) {
  EndByRunErrorFallback(RunErrorCodeOfSystemCode(record.code), record.address);
}

// A fault outside the program's own code ends here, at once: the code that
// faulted may hold a lock (the C library's, say) that any further step could
// wait on for ever, and it has no unwind tables of ours. So nothing runs but
// the "Runtime error" line with the fault's code and the end, and only what a
// signal handler may call: the line is made in place on the signal stack and
// written with write(), the process ends with _exit; nothing allocates and
// no lock is taken. Output still waiting in ConsoleOut is lost, as at an
// interrupt key: handing it over is the text streams' work, which may well be
// what called the code that faulted.
[[noreturn]] void EndForeignFault(const ExceptionRecord& record) {
  const int32_t code = RunErrorCodeOfSystemCode(record.code);
  char line[kRunErrorReportLength];
  FormatRunErrorReport(code, record.address, line);
  WriteStdHandleLine(platform::kStdOutputHandle,
                     reinterpret_cast<const uint8_t*>(line), sizeof line);
  platform::ExitProcess(static_cast<uint32_t>(code));
}

// The C++ run-time gives up on an exception that no frame may pass (a frame
// declared not to throw) or no frame catches. For a fault on its way, that
// is the fault undelivered; anything else keeps the usual end.
[[noreturn]] void OnTerminate() {
  if (fault_in_flight) EndUndelivered(fault_in_flight_record);
  if (previous_terminate != nullptr) previous_terminate();
  std::abort();
}

void RaiseFault(const ExceptionRecord& record) {
  // Runs on the fault's own signal stack, so these ends have room even when
  // the thread's stack is exhausted (by code of a shared object too).
  if (!platform::IsProgramCode(record.address)) EndForeignFault(record);
  if (fault_in_flight) EndUndelivered(record);
  fault_in_flight = true;
  fault_in_flight_record = record;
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

int32_t RunErrorCodeOfSystemCode(uint32_t code) {
  return RunErrorCode(MapSystemCode(code));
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
  std::terminate_handler previous = std::set_terminate(&OnTerminate);
  if (previous != &OnTerminate) previous_terminate = previous;
  return platform::InstallFaultHandlers(&RaiseFault);
}

void RemoveFaultHandlers() {
  platform::RemoveFaultHandlers();
  // A fault caught after this point is a bug of the caller, not one on its
  // way; the usual end of std::terminate applies again.
  if (previous_terminate != nullptr) std::set_terminate(previous_terminate);
  fault_in_flight = false;
}

void NoteSystemExceptionTaken() { fault_in_flight = false; }

}  // namespace nejvetsi::runtime
