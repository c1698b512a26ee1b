#include "runtime/run_errors.h"

#include <new>

#include "platform/process_exit.h"
#include "runtime/io_errors.h"
#include "runtime/io_status.h"
#include "runtime/message_texts.h"
#include "runtime/resource_module.h"
#include "runtime/return_address.h"

namespace nejvetsi::runtime {
namespace {

constexpr int32_t kNoRunErrorCode = 255;

template <class E>
Exception* New(LastingText message) {
  return new E(message);
}

struct RunErrorRow {
  const ClassInfo* cls;
  Exception* (*make)(LastingText message);  // kinds 3 to 26
  uint16_t text_id;                         // 0: by the I/O code
  int32_t run_error_code;                   // -1: from IoStatus
};

// Indexed by kind. Kinds 0 to 2 are the I/O check and the two objects made in
// advance; kinds 3 to 26 are the rows of the TExceptRec table, each a class
// and a message.
const RunErrorRow kRunErrorRows[kRunErrorKindCount] = {
    {&EInOutError::kClass, nullptr, 0, -1},
    {&EOutOfMemory::kClass, nullptr, kTextOutOfMemory, 203},
    {&EInvalidPointer::kClass, nullptr, kTextInvalidPointer, 204},
    {&EDivByZero::kClass, New<EDivByZero>, kTextDivByZero, 200},
    {&ERangeError::kClass, New<ERangeError>, kTextRange, 201},
    {&EIntOverflow::kClass, New<EIntOverflow>, kTextIntOverflow, 215},
    {&EInvalidOp::kClass, New<EInvalidOp>, kTextInvalidOp, 207},
    {&EZeroDivide::kClass, New<EZeroDivide>, kTextZeroDivide, 200},
    {&EOverflow::kClass, New<EOverflow>, kTextOverflow, 205},
    {&EUnderflow::kClass, New<EUnderflow>, kTextUnderflow, 206},
    {&EInvalidCast::kClass, New<EInvalidCast>, kTextInvalidCast, 219},
    {&EAccessViolation::kClass, New<EAccessViolation>, kTextAccessViolation,
     216},
    {&EPrivilege::kClass, New<EPrivilege>, kTextPrivilege, 218},
    {&EControlC::kClass, New<EControlC>, kTextControlC, 217},
    {&EStackOverflow::kClass, New<EStackOverflow>, kTextStackOverflow, 202},
    {&EVariantError::kClass, New<EVariantError>, kTextVariantConversion, 220},
    {&EVariantError::kClass, New<EVariantError>, kTextVariantOperation, 221},
    {&EVariantError::kClass, New<EVariantError>, kTextVariantDispatch, 222},
    {&EVariantError::kClass, New<EVariantError>, kTextVariantCreation, 223},
    {&EVariantError::kClass, New<EVariantError>, kTextVariantArgument, 224},
    {&EVariantError::kClass, New<EVariantError>, kTextVariantIndex, 225},
    {&EAssertionFailed::kClass, New<EAssertionFailed>, kTextAssertionFailed,
     227},
    {&EExternalException::kClass, New<EExternalException>,
     kTextExternalException, kNoRunErrorCode},
    {&EIntfCastError::kClass, New<EIntfCastError>, kTextIntfCast, 228},
    {&ESafecallException::kClass, New<ESafecallException>, kTextSafecall, 229},
    {&EMonitorLockException::kClass, New<EMonitorLockException>,
     kTextMonitorLock, 235},
    {&ENoMonitorSupportException::kClass, New<ENoMonitorSupportException>,
     kTextNoMonitorSupport, 236},
};

// The objects made in advance live here rather than on the heap: making them
// allocates nothing, and they need no memory when memory has run out.
template <class T>
struct StorageFor {
  alignas(T) unsigned char bytes[sizeof(T)];
};
StorageFor<EOutOfMemory> out_of_memory_storage;
StorageFor<EInvalidPointer> invalid_pointer_storage;
EOutOfMemory* out_of_memory = nullptr;
EInvalidPointer* invalid_pointer = nullptr;

bool IsTableKind(int kind) { return kind >= 0 && kind < kRunErrorKindCount; }

// The message of kind 1 to 26, as the text that lasts the run.
LastingText MessageOf(int kind) {
  return {LoadResStringView(kRunErrorRows[kind].text_id)};
}

[[noreturn]] void DefaultRunErrorFallback(int32_t exit_code, uintptr_t) {
  platform::ExitProcess(static_cast<uint32_t>(exit_code));
}

// The object the ErrorHook raises for kind, taken in whole into the
// functions that raise: the frames between a throw and its handler are each
// searched and unwound.
[[gnu::always_inline]] inline TObject* ErrorObject(int kind,
                                                   uintptr_t address) {
  TObject* object = nullptr;
  if (kind == kRunErrorOutOfMemory) {
    object = out_of_memory;
  } else if (kind == kRunErrorInvalidPointer) {
    object = invalid_pointer;
  } else {
    object = MakeRunErrorObject(kind);
  }
  // Only a hook installed without the objects made in advance gets here
  // with none: making one anew could need the very memory that ran out.
  if (object == nullptr) EndByRunErrorFallback(RunErrorCode(kind), address);
  return object;
}

// The ErrorHook's work.
[[noreturn, gnu::always_inline]] inline void RaiseErrorObject(
    int kind, uintptr_t address) {
  RaiseObject(ErrorObject(kind, address), address);
}

// RaiseRunError's work, taken in whole the same way. The usual hook is
// called directly, and so inline, with no frame of its own.
[[noreturn, gnu::always_inline]] inline void RaiseThroughHook(
    int kind, uintptr_t address) {
  const ErrorHookFunction hook = ErrorHook;
  if (hook == &RaiseRunErrorObject) RaiseErrorObject(kind, address);
  if (hook != nullptr) hook(kind, address);
  EndByRunErrorFallback(RunErrorCode(kind), address);
}

}  // namespace

ErrorHookFunction ErrorHook = nullptr;
RunErrorFallbackFunction RunErrorFallback = &DefaultRunErrorFallback;

const ClassInfo& RunErrorClass(int kind) {
  return *kRunErrorRows[IsTableKind(kind) ? kind : kRunErrorIo].cls;
}

void EndByRunErrorFallback(int32_t exit_code, uintptr_t error_address) {
  RunErrorFallback(exit_code, error_address);
  // A fallback that comes back must still not let the error pass.
  platform::ExitProcess(static_cast<uint32_t>(exit_code));
}

int32_t RunErrorCode(int kind) {
  const int32_t code =
      IsTableKind(kind) ? kRunErrorRows[kind].run_error_code : -1;
  return code >= 0 ? code : (IoStatus & 0xFF);
}

void LoadRunErrorMessages() {
  // The resource module is looked up here, once for the run. Without a
  // language file every text is the program's own, a view of data that lasts
  // the run: there is nothing to keep, and a text is looked up when shown.
  if (!LanguageFileLoaded()) return;
  for (int kind = 1; kind < kRunErrorKindCount; ++kind) {
    LoadResStringView(kRunErrorRows[kind].text_id);
  }
  LoadIoErrorMessages();
}

std::u16string RunErrorMessage(int kind) {
  if (kind < 1 || kind >= kRunErrorKindCount) return std::u16string();
  return std::u16string(MessageOf(kind).text);
}

Exception* MakeRunErrorObject(int kind) {
  if (kind < kRunErrorDivByZero || kind >= kRunErrorKindCount) {
    return MakeIoException();
  }
  return kRunErrorRows[kind].make(MessageOf(kind));
}

void RaiseRunErrorObject(int kind, uintptr_t address) {
  RaiseErrorObject(kind, address);
}

void RaiseRunError(int kind, uintptr_t address) {
  RaiseThroughHook(kind, address);
}

void RaiseIoErrorAfterCall() {
  RaiseThroughHook(kRunErrorIo, NEJVETSI_RETURN_ADDRESS());
}

HeldRaise HoldIoErrorAfterCall() {
  const uintptr_t address = NEJVETSI_RETURN_ADDRESS();
  // Only the usual hook's outcome is known: the object, raised.
  if (ErrorHook == &RaiseRunErrorObject) {
    return HoldObject(ErrorObject(kRunErrorIo, address), address);
  }
  RaiseThroughHook(kRunErrorIo, address);
}

void MakeHeapExceptionObjects() {
  if (out_of_memory == nullptr) {
    out_of_memory = new (out_of_memory_storage.bytes)
        EOutOfMemory(MessageOf(kRunErrorOutOfMemory));
    out_of_memory->SetAllowFree(false);
  }
  if (invalid_pointer == nullptr) {
    invalid_pointer = new (invalid_pointer_storage.bytes)
        EInvalidPointer(MessageOf(kRunErrorInvalidPointer));
    invalid_pointer->SetAllowFree(false);
  }
}

void FreeHeapExceptionObjects() {
  // Ended in place: they were never on the heap.
  if (out_of_memory != nullptr) {
    out_of_memory->~EOutOfMemory();
    out_of_memory = nullptr;
  }
  if (invalid_pointer != nullptr) {
    invalid_pointer->~EInvalidPointer();
    invalid_pointer = nullptr;
  }
}

EOutOfMemory* OutOfMemoryObject() { return out_of_memory; }
EInvalidPointer* InvalidPointerObject() { return invalid_pointer; }

}  // namespace nejvetsi::runtime
