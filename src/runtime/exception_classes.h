// The exception classes: TObject at the root, Exception and its descendants.
//
// Every class carries a ClassInfo: its declared name and its base. A handler
// that names a class takes an exception whose ClassInfo is that class or
// descends from it (InheritsFrom). The ClassInfo exists without any object,
// so the class of a system exception can be decided before its object is
// made (system_exception.h).
//
// Objects are made with new and raised with RaiseObject, which throws a
// RaisedException carrying the object and its raise address; handlers catch
// that one C++ type and match on the object's ClassInfo (exception_handling.h).
// FreeObject ends an object's life; it leaves alone the two heap-exception
// objects made in advance while they may not be freed.
#ifndef NEJVETSI_RUNTIME_EXCEPTION_CLASSES_H_
#define NEJVETSI_RUNTIME_EXCEPTION_CLASSES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/stack_reserve.h"
#include "runtime/system_exception.h"

namespace nejvetsi::runtime {

// A class as data: its declared name (ASCII bytes with their length) and its
// direct base, nullptr for TObject.
struct ClassInfo {
  std::string_view name;
  const ClassInfo* base;
};

// True when cls is ancestor or descends from it.
bool InheritsFrom(const ClassInfo& cls, const ClassInfo& ancestor);

class TObject {
 public:
  static constexpr ClassInfo kClass{"TObject", nullptr};

  virtual ~TObject() = default;
  virtual const ClassInfo& ClassType() const { return kClass; }
  // The declared name as UTF-16 text.
  std::u16string ClassName() const;
  bool InheritsFrom(const ClassInfo& ancestor) const {
    return runtime::InheritsFrom(ClassType(), ancestor);
  }
  // Whether FreeObject may delete this object now.
  virtual bool MayBeFreed() const { return true; }
};

// A message text that lasts the whole run: the program's own texts and the
// language file's kept ones (LoadResStringView), and parts of them. An object
// made with one refers to it instead of holding a copy, so making it
// allocates no text.
struct LastingText {
  std::u16string_view text;
};

class Exception : public TObject {
 public:
  static constexpr ClassInfo kClass{"Exception", &TObject::kClass};

  explicit Exception(std::u16string message)
      : owned_message_(std::move(message)), message_(owned_message_) {}
  explicit Exception(LastingText message) : message_(message.text) {}
  // The message may be a view of the object's own copy.
  Exception(const Exception&) = delete;
  Exception& operator=(const Exception&) = delete;

  const ClassInfo& ClassType() const override { return kClass; }
  std::u16string_view Message() const { return message_; }

 private:
  std::u16string owned_message_;
  std::u16string_view message_;
};

// One class of the tree: its name, its base, nothing of its own.
#define NEJVETSI_EXCEPTION_CLASS(Name, Base)                       \
  class Name : public Base {                                       \
   public:                                                         \
    static constexpr ClassInfo kClass{#Name, &Base::kClass};       \
    using Base::Base;                                              \
    const ClassInfo& ClassType() const override { return kClass; } \
  }

// Kinds 1 and 2 raise objects made once at start-up; they may be freed only
// once shut-down allows it.
class EHeapException : public Exception {
 public:
  static constexpr ClassInfo kClass{"EHeapException", &Exception::kClass};

  using Exception::Exception;
  const ClassInfo& ClassType() const override { return kClass; }
  bool MayBeFreed() const override { return allow_free_; }
  void SetAllowFree(bool allow_free) { allow_free_ = allow_free; }

 private:
  bool allow_free_ = true;
};

class EInOutError : public Exception {
 public:
  static constexpr ClassInfo kClass{"EInOutError", &Exception::kClass};

  EInOutError(std::u16string message, int32_t io_code)
      : Exception(std::move(message)), io_code_(io_code) {}
  EInOutError(LastingText message, int32_t io_code)
      : Exception(message), io_code_(io_code) {}
  const ClassInfo& ClassType() const override { return kClass; }
  int32_t IoCode() const { return io_code_; }

 private:
  int32_t io_code_;
};

// The base of every class that a system exception can become. An object made
// from a system exception keeps a copy of the system's record.
class EExternal : public Exception {
 public:
  static constexpr ClassInfo kClass{"EExternal", &Exception::kClass};

  using Exception::Exception;
  const ClassInfo& ClassType() const override { return kClass; }
  // nullptr for an object raised as a run-time error rather than made from a
  // system exception.
  const ExceptionRecord* Record() const {
    return record_ ? &*record_ : nullptr;
  }
  void SetRecord(const ExceptionRecord& record) { record_ = record; }

 private:
  std::optional<ExceptionRecord> record_;
};

NEJVETSI_EXCEPTION_CLASS(EInvalidCast, Exception);
NEJVETSI_EXCEPTION_CLASS(EConvertError, Exception);
NEJVETSI_EXCEPTION_CLASS(EVariantError, Exception);
NEJVETSI_EXCEPTION_CLASS(EAssertionFailed, Exception);
NEJVETSI_EXCEPTION_CLASS(EAbstractError, Exception);
NEJVETSI_EXCEPTION_CLASS(EIntfCastError, Exception);
NEJVETSI_EXCEPTION_CLASS(ESafecallException, Exception);
NEJVETSI_EXCEPTION_CLASS(EMonitor, Exception);

NEJVETSI_EXCEPTION_CLASS(EOutOfMemory, EHeapException);
NEJVETSI_EXCEPTION_CLASS(EInvalidPointer, EHeapException);

NEJVETSI_EXCEPTION_CLASS(EExternalException, EExternal);
NEJVETSI_EXCEPTION_CLASS(EIntError, EExternal);
NEJVETSI_EXCEPTION_CLASS(EMathError, EExternal);
NEJVETSI_EXCEPTION_CLASS(EAccessViolation, EExternal);
NEJVETSI_EXCEPTION_CLASS(EPrivilege, EExternal);
NEJVETSI_EXCEPTION_CLASS(EStackOverflow, EExternal);
NEJVETSI_EXCEPTION_CLASS(EControlC, EExternal);

NEJVETSI_EXCEPTION_CLASS(EDivByZero, EIntError);
NEJVETSI_EXCEPTION_CLASS(ERangeError, EIntError);
NEJVETSI_EXCEPTION_CLASS(EIntOverflow, EIntError);

NEJVETSI_EXCEPTION_CLASS(EInvalidOp, EMathError);
NEJVETSI_EXCEPTION_CLASS(EZeroDivide, EMathError);
NEJVETSI_EXCEPTION_CLASS(EOverflow, EMathError);
NEJVETSI_EXCEPTION_CLASS(EUnderflow, EMathError);

NEJVETSI_EXCEPTION_CLASS(EMonitorLockException, EMonitor);
NEJVETSI_EXCEPTION_CLASS(ENoMonitorSupportException, EMonitor);

#undef NEJVETSI_EXCEPTION_CLASS

// The C++ object in flight while a raised exception object looks for its
// handler. The object is owned by whoever catches it: a handler that takes it
// frees it when it ends (FinishException), one that does not passes it on.
struct RaisedException {
  TObject* object;
  uintptr_t raise_address;
};

// Raises object with raise_address as its RaiseAddress.
// Inline: the throw is then made in the raiser's own frame, and every frame
// between a throw and its handler is searched and unwound, twice.
// The stack's reserve is checked first: the raise itself needs some, and a
// stack overflow inside it could not become an exception.
[[noreturn, gnu::always_inline]] inline void RaiseObject(
    TObject* object, uintptr_t raise_address) {
  platform::ProbeStackReserve();
  throw RaisedException{object, raise_address};
}

// Deletes object unless it may not be freed now (MayBeFreed). nullptr is
// allowed.
void FreeObject(TObject* object);

}  // namespace nejvetsi::runtime

#endif  // NEJVETSI_RUNTIME_EXCEPTION_CLASSES_H_
