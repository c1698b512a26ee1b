// Causes -> the line the dialogue's handler writes (class name ": "
// message), and how handlers take, pass on and free exceptions.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

#include "runtime/check_io.h"
#include "runtime/current_exception.h"
#include "runtime/exception_classes.h"
#include "runtime/exception_handling.h"
#include "runtime/fpu.h"
#include "runtime/io_status.h"
#include "runtime/run_errors.h"
#include "runtime/system_exception.h"
#include "runtime/system_exception_classes.h"
#include "support/counted_exception.h"
#include "support/exception_text.h"

// Huge requests must come back as a failed allocation, not a sanitizer stop.
extern "C" const char* __asan_default_options() {
  // The sanitizer's runtime calls this by its fixed name while it starts, before main, so it must
  // not lean on anything that is set up later. In a plain build nothing calls it.
  return "allocator_may_return_null=1";
}

namespace nejvetsi::runtime {
namespace {

// The hooks as the utilities start step installs them.
class ExceptionMachineryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadRunErrorMessages();
    MakeHeapExceptionObjects();
    ErrorHook = &RaiseRunErrorObject;
    SystemExceptionHook.class_of = &SystemExceptionClass;
    SystemExceptionHook.make = &MakeSystemException;
    IoStatus = 0;
    runtime::ResetFpu();
  }
  void TearDown() override {
    FreeHeapExceptionObjects();
    ErrorHook = nullptr;
    SystemExceptionHook = SystemExceptionHookFunctions();
    IoStatus = 0;
  }
};

using test_support::Narrow;

// What the dialogue's handler would write for an exception raised by body.
template <class Body>
std::string HandlerLine(Body body) {
  // The marker tells "no exception" apart from an exception with an empty text. The line has to be
  // built inside the handler, since an ordinary exception object is freed when its handler ends;
  // only the string outlives it.
  std::string line = "(nothing raised)";
  TryExcept<Exception>(
      body, [&](Exception& e) { line = test_support::HandlerLine(e); });
  return line;
}

// Raises a system exception from a code alone. The record's parameters are not filled in, so this
// does not suit 0xC0000005, whose message is made from two of them; that test builds its own
// record.
void RaiseCode(uint32_t code) {
  ExceptionRecord record;
  record.code = code;
  record.address = 0x1234;
  RaiseSystemException(record);
}

TEST_F(ExceptionMachineryTest, PendingIoCodeGivesItsLine) {
  struct Case {
    int32_t code;
    const char* line;
  };
  // Codes with a text of their own stand beside neighbours without one, which fall back to "I/O
  // error" and the signed decimal number: 5 has a text, 6 does not. INT32_MIN has no positive
  // counterpart in 32 bits, so it would show a conversion that simply negates.
  const Case cases[] = {
      {106, "EInOutError: Invalid numeric input"},
      {104, "EInOutError: I/O error 104"},
      {105, "EInOutError: I/O error 105"},
      {5, "EInOutError: File access denied"},
      {6, "EInOutError: I/O error 6"},
      {100, "EInOutError: Read beyond end of file"},
      {101, "EInOutError: Disk full"},
      {109, "EInOutError: I/O error 109"},
      {2, "EInOutError: File not found"},
      {3, "EInOutError: Invalid file name"},
      {4, "EInOutError: Too many open files"},
      {-7, "EInOutError: I/O error -7"},
      {INT32_MIN, "EInOutError: I/O error -2147483648"},
  };
  for (const Case& c : cases) {
    IoStatus = c.code;
    // No case uses code 0, so a 0 left here means that the handler never ran.
    int32_t io_code = 0;
    TryExcept<EInOutError>([] { CheckIo(); },
                           [&](EInOutError& e) { io_code = e.IoCode(); });
    EXPECT_EQ(io_code, c.code);
    EXPECT_EQ(IoStatus, 0) << "making the exception clears the code";
    // The first raise cleared the code. Without setting it again, CheckIo would find nothing
    // pending and the line would be "(nothing raised)".
    IoStatus = c.code;
    EXPECT_EQ(HandlerLine([] { CheckIo(); }), c.line) << c.code;
  }
}

TEST_F(ExceptionMachineryTest, CheckIoRaisesNothingWithoutACode) {
  EXPECT_EQ(HandlerLine([] { CheckIo(); }), "(nothing raised)");
}

TEST_F(ExceptionMachineryTest, CheckIoRaisesAtTheAddressAfterItsCall) {
  IoStatus = 106;
  uintptr_t address = 0;
  // A handler with a second parameter is also given the address at which the exception was raised.
  TryExcept<Exception>([] { CheckIo(); },
                       [&](Exception&, uintptr_t at) { address = at; });
  // The call sits in this test's lambda, so the address is in this program
  // and right after a call instruction (x86: E8 rel32, 5 bytes).
  ASSERT_NE(address, 0u);
#if defined(__x86_64__) || defined(__i386__)
  // The opcode is one byte and the offset four, so E8 lies 5 bytes before the return address. This
  // holds for a direct call only: one through a memory slot is FF 15 and four bytes, with 15 at
  // this place.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(address)[-5], 0xE8);
#endif
}

TEST_F(ExceptionMachineryTest, FloatingPointOverflowTrapGivesEOverflow) {
  runtime::CurrentFpu().status_flags = runtime::kPrecision;
  EXPECT_EQ(HandlerLine([] { runtime::SignalConditions(runtime::kOverflow); }),
            "EOverflow: Floating point overflow");
  // The catch reset the unit: start-up word, nothing pending.
  EXPECT_EQ(runtime::CurrentFpu().control_word, 0x1332);
  EXPECT_EQ(runtime::CurrentFpu().status_flags, 0);
}

TEST_F(ExceptionMachineryTest, SystemCodesGiveTheirClassAndMessage) {
  struct Case {
    uint32_t code;
    const char* line;
  };
  // Several codes share a class: C000008F, C0000090 and C0000092 all give EInvalidOp. A code
  // without a class of its own becomes EExternalException, with the code in upper-case hex and no
  // leading zeros, so 0x0000000A reads "A".
  const Case cases[] = {
      {0xC000008C, "ERangeError: Range check error"},
      {0xC000008D, "EUnderflow: Floating point underflow"},
      {0xC000008E, "EZeroDivide: Floating point division by zero"},
      {0xC000008F, "EInvalidOp: Invalid floating point operation"},
      {0xC0000090, "EInvalidOp: Invalid floating point operation"},
      {0xC0000091, "EOverflow: Floating point overflow"},
      {0xC0000092, "EInvalidOp: Invalid floating point operation"},
      {0xC0000093, "EUnderflow: Floating point underflow"},
      {0xC0000094, "EDivByZero: Division by zero"},
      {0xC0000095, "EIntOverflow: Integer overflow"},
      {0xC0000096, "EPrivilege: Privileged instruction"},
      {0xC00000FD, "EStackOverflow: Stack overflow"},
      {0xC000013A, "EControlC: Control-C hit"},
      {0xC000001D, "EExternalException: External exception C000001D"},
      {0x0000000A, "EExternalException: External exception A"},
      {0xE06D7363, "EExternalException: External exception E06D7363"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HandlerLine([&] { RaiseCode(c.code); }), c.line);
  }
}

TEST_F(ExceptionMachineryTest, SystemExceptionObjectKeepsItsRecord) {
  ExceptionRecord record;
  record.code = 0xC0000094;
  record.address = 0xABCD;
  uintptr_t raise_address = 0;
  uint32_t kept_code = 0;
  // The address handed to the handler comes from the record, not from the place where
  // RaiseSystemException was called.
  TryExcept<EExternal>([&] { RaiseSystemException(record); },
                       [&](EExternal& e, uintptr_t at) {
                         raise_address = at;
                         // ASSERT_NE returns from this lambda only, not from the test. If it
                         // fails, kept_code stays 0 and the last check fails as well.
                         ASSERT_NE(e.Record(), nullptr);
                         kept_code = e.Record()->code;
                       });
  EXPECT_EQ(raise_address, 0xABCDu) << "the faulting instruction";
  EXPECT_EQ(kept_code, 0xC0000094u);
}

TEST_F(ExceptionMachineryTest, AccessViolationNamesAccessAndAddresses) {
  ExceptionRecord record;
  record.code = 0xC0000005;
  record.address = 0x10;  // in no module
  record.parameter_count = 2;
  // The first parameter is the kind of access, 0 for a read and 1 for a write; the second is the
  // address that was accessed.
  record.parameters[0] = 0;
  record.parameters[1] = 0;
  const std::string zeros(sizeof(void*) * 2, '0');
  // Addresses are padded to the pointer's width, two digits a byte. With 8-byte pointers zeros has
  // 16 digits, and dropping 2 of them before adding "10" gives 16 again; "BEEF" below replaces 4
  // in the same way.
  const std::string at = zeros.substr(2) + "10";
  EXPECT_EQ(HandlerLine([&] { RaiseSystemException(record); }),
            "EAccessViolation: Access violation at address " + at +
                ". Read of address " + zeros);
  record.parameters[0] = 1;
  record.parameters[1] = 0xBEEF;
  EXPECT_EQ(HandlerLine([&] { RaiseSystemException(record); }),
            "EAccessViolation: Access violation at address " + at +
                ". Write of address " + zeros.substr(4) + "BEEF");
  record.parameters[0] = 8;  // execution counts as "any other access"
  EXPECT_NE(HandlerLine([&] { RaiseSystemException(record); }).find("Write"),
            std::string::npos);
}

TEST_F(ExceptionMachineryTest, RunErrorKindsGiveTheirRows) {
  struct Case {
    int kind;
    const char* line;
  };
  // A run error carries no record, so the row's text is used as it stands: kind 11 names no
  // addresses, unlike the system exception of the same class, and kind 22 keeps its "%x" unfilled.
  const Case cases[] = {
      {3, "EDivByZero: Division by zero"},
      {4, "ERangeError: Range check error"},
      {5, "EIntOverflow: Integer overflow"},
      {6, "EInvalidOp: Invalid floating point operation"},
      {7, "EZeroDivide: Floating point division by zero"},
      {8, "EOverflow: Floating point overflow"},
      {9, "EUnderflow: Floating point underflow"},
      {10, "EInvalidCast: Invalid class typecast"},
      {11, "EAccessViolation: Access violation"},
      {12, "EPrivilege: Privileged instruction"},
      {13, "EControlC: Control-C hit"},
      {14, "EStackOverflow: Stack overflow"},
      {15, "EVariantError: Invalid variant type conversion"},
      {16, "EVariantError: Invalid variant operation"},
      {17, "EVariantError: Variant method calls not supported"},
      {18, "EVariantError: Error creating variant or safe array"},
      {19, "EVariantError: Invalid argument"},
      {20, "EVariantError: Variant or safe array index out of bounds"},
      {21, "EAssertionFailed: Assertion failed"},
      {22, "EExternalException: External exception %x"},
      {23, "EIntfCastError: Interface not supported"},
      {24, "ESafecallException: Exception in safecall method"},
      {25, "EMonitorLockException: Object lock not owned"},
      {26,
       "ENoMonitorSupportException: "
       "Monitor support function not initialized"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HandlerLine([&] { RaiseRunError(c.kind, 0); }), c.line);
  }
  // Kind 0 and kinds past the table: the I/O exception.
  IoStatus = 101;
  // 26 is the last row above, so 27 is the first kind past it. The pending code 101, not the kind,
  // then chooses the message.
  EXPECT_EQ(HandlerLine([] { RaiseRunError(27, 0); }),
            "EInOutError: Disk full");
}

TEST_F(ExceptionMachineryTest, HeapExceptionsAreTheObjectsMadeInAdvance) {
  TObject* first = nullptr;
  TObject* second = nullptr;
  TryExcept<EHeapException>([] { RaiseRunError(kRunErrorOutOfMemory, 0); },
                            [&](EHeapException& e) { first = &e; });
  TryExcept<EHeapException>([] { RaiseRunError(kRunErrorOutOfMemory, 0); },
                            [&](EHeapException& e) { second = &e; });
  // Comparing with the prepared object shows that raising allocated no new one, which matters when
  // memory is what has run out. The pointers stay valid after the handlers because TearDown, not
  // the catch, frees these objects.
  EXPECT_EQ(first, OutOfMemoryObject());
  EXPECT_EQ(second, first) << "raised again, never freed";
  EXPECT_EQ(HandlerLine([] { RaiseRunError(kRunErrorInvalidPointer, 0); }),
            "EInvalidPointer: Invalid pointer operation");
  EXPECT_EQ(HandlerLine([] { RaiseRunError(kRunErrorOutOfMemory, 0); }),
            "EOutOfMemory: Out of memory");
}

TEST_F(ExceptionMachineryTest, ExhaustedMemoryGivesEOutOfMemory) {
  // Beyond half the address space: no process can have it, a 32-bit one on
  // a 64-bit kernel (4 GiB of its own) included.
  static volatile size_t huge = SIZE_MAX / 2 + 1;
  // huge is static so that a lambda without captures can use it, and volatile so that the compiler
  // cannot work with its value while building.
  EXPECT_EQ(HandlerLine([] { ::operator delete(::operator new(huge)); }),
            "EOutOfMemory: Out of memory");
  // Kept in a volatile so that the pair of new and delete is not left out.
  static char* volatile block = nullptr;
  EXPECT_EQ(HandlerLine([] {
              block = new char[huge];
              delete[] block;
            }),
            "EOutOfMemory: Out of memory");
  // The aligned forms are separate operators, so they need their own check that a failure raises
  // the same exception.
  EXPECT_EQ(HandlerLine([] {
              ::operator delete (::operator new (huge, std::align_val_t{64}),
                                 std::align_val_t{64});
            }),
            "EOutOfMemory: Out of memory");
  // The nothrow forms must report failure by returning null, even with the hooks installed that
  // turn other failures into EOutOfMemory.
  EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
  EXPECT_EQ(::operator new[](huge, std::align_val_t{64}, std::nothrow),
            nullptr);
}

TEST(AlignedAllocationTest, BlocksHaveTheirAlignment) {
  for (size_t alignment : {32u, 64u, 4096u}) {
    // 100 is a multiple of none of the three alignments, so the size must not have to be one.
    void* block = ::operator new (100, std::align_val_t{alignment});
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u);
    // Touches the last of the 100 bytes, so that a block cut short by the alignment would show in
    // a sanitizer build.
    static_cast<char*>(block)[99] = 1;
    ::operator delete (block, std::align_val_t{alignment});
  }
}

using test_support::CountedException;

TEST_F(ExceptionMachineryTest, HandlerTakesItsClassAndDescendantsOnly) {
  std::string taken_by;
  TryExcept<Exception>(
      [&] {
        // EOverflow descends from EMathError, not from EIntError, so the inner handler lets it
        // pass to the outer one. EDivByZero below does descend from EIntError and is taken.
        TryExcept<EIntError>([] { RaiseRunError(kRunErrorOverflow, 0); },
                             [&](EIntError&) { taken_by = "EIntError"; });
      },
      [&](Exception& e) { taken_by = "Exception " + Narrow(e.ClassName()); });
  EXPECT_EQ(taken_by, "Exception EOverflow");

  TryExcept<EIntError>([] { RaiseRunError(kRunErrorDivByZero, 0); },
                       [&](EIntError& e) { taken_by = Narrow(e.ClassName()); });
  EXPECT_EQ(taken_by, "EDivByZero");
}

TEST_F(ExceptionMachineryTest, SystemExceptionObjectIsMadeOnlyWhenTaken) {
  // EIntError does not take an overflow trap: the outer handler gets the
  // same signal and only then is an object made.
  bool inner_ran = false;
  std::string line;
  TryExcept<Exception>(
      [&] {
        TryExcept<EIntError>([] { RaiseCode(0xC0000091); },
                             [&](EIntError&) { inner_ran = true; });
      },
      [&](Exception& e) { line = Narrow(e.ClassName()); });
  EXPECT_FALSE(inner_ran);
  EXPECT_EQ(line, "EOverflow");
}

TEST_F(ExceptionMachineryTest, SystemExceptionPassesOnWithoutTheHook) {
  SystemExceptionHook = SystemExceptionHookFunctions();
  runtime::CurrentFpu().control_word = 0x137F;
  bool handled = false;
  uint32_t passed_code = 0;
  try {
    TryExcept<TObject>([] { RaiseCode(0xC0000091); },
                       [&](TObject&) { handled = true; });
  } catch (const SystemExceptionSignal& signal) {
    passed_code = signal.record().code;
  }
  EXPECT_FALSE(handled);
  EXPECT_EQ(passed_code, 0xC0000091u);
  EXPECT_EQ(runtime::CurrentFpu().control_word, 0x1332)
      << "every catch of a system exception resets the unit first";
}

TEST_F(ExceptionMachineryTest, ForeignExceptionsPassOn) {
  bool handled = false;
  EXPECT_THROW(
      TryExcept<TObject>([] { throw 42; }, [&](TObject&) { handled = true; }),
      int);
  EXPECT_FALSE(handled);
}

TEST_F(ExceptionMachineryTest, HandledExceptionIsCurrentAndFreedAtTheEnd) {
  int frees = 0;
  // Raising hands the object over: the machinery frees it after the handler, so the test must not
  // delete it.
  auto* object = new CountedException(&frees);
  TObject* current = nullptr;
  TryExcept<Exception>([&] { RaiseObject(object, 0x42); },
                       [&](Exception&) {
                         current = CurrentExceptionObject();
                         EXPECT_EQ(CurrentExceptionAddress(), 0x42u);
                         EXPECT_EQ(frees, 0);
                       });
  // Only the pointer's value is compared; the object is already gone here.
  EXPECT_EQ(current, object);
  EXPECT_EQ(frees, 1);
  EXPECT_EQ(CurrentExceptionObject(), nullptr);
}

TEST_F(ExceptionMachineryTest, ExceptionLeavingAHandlerFreesTheHandledOne) {
  int frees = 0;
  std::string outer_line;
  TryExcept<Exception>(
      [&] {
        TryExcept<Exception>(
            [&] { RaiseObject(new CountedException(&frees), 0); },
            [&](Exception&) {
              IoStatus = 106;
              CheckIo();  // as the dialogue's handler's own check may raise
            });
      },
      [&](Exception& e) {
        EXPECT_EQ(frees, 1) << "freed as the new one passed outwards";
        EXPECT_EQ(CurrentExceptionObject(), &e)
            << "only the new one is current";
        outer_line = test_support::HandlerLine(e);
      });
  EXPECT_EQ(outer_line, "EInOutError: Invalid numeric input");
  EXPECT_EQ(CurrentExceptionObject(), nullptr);
}

TEST_F(ExceptionMachineryTest, ObjectRaisedAgainFromItsHandlerLivesOn) {
  int frees = 0;
  auto* object = new CountedException(&frees);
  TObject* outer = nullptr;
  TryExcept<Exception>(
      [&] {
        // The inner handler ends by raising the object it is handling. Freeing it there, as for a
        // different exception, would leave the outer handler with a dead object, so the count must
        // be 0 there and 1 once the outer handler is done.
        TryExcept<Exception>([&] { RaiseObject(object, 0); },
                             [&](Exception& e) { RaiseObject(&e, 0); });
      },
      [&](Exception& e) {
        EXPECT_EQ(frees, 0);
        outer = &e;
      });
  EXPECT_EQ(outer, object);
  EXPECT_EQ(frees, 1);
}

TEST(RunErrorFallbackTest, WithoutErrorHookTheFallbackGetsTheCode) {
  ASSERT_EQ(ErrorHook, nullptr);
  // EXPECT_EXIT runs its statement in a child process. The exit ends only the child, and the
  // IoStatus set in the third case never reaches this process.
  EXPECT_EXIT(RaiseRunError(kRunErrorOutOfMemory, 0x77),
              ::testing::ExitedWithCode(203), "");
  EXPECT_EXIT(RaiseRunError(kRunErrorStackOverflow, 0x77),
              ::testing::ExitedWithCode(202), "");
  EXPECT_EXIT(
      {
        IoStatus = 0x1234;
        CheckIo();
      },
      ::testing::ExitedWithCode(0x34), "");

  // Static, because RunErrorFallback is a plain function pointer and only a lambda without
  // captures converts to one.
  static int32_t seen_code = 0;
  static uintptr_t seen_address = 0;
  RunErrorFallbackFunction saved = RunErrorFallback;
  RunErrorFallback = [](int32_t code, uintptr_t address) {
    seen_code = code;
    seen_address = address;
    throw 0;  // stands in for the end of the process
  };
  EXPECT_THROW(RaiseRunError(kRunErrorMonitorLock, 0x99), int);
  // EXPECT_THROW records a failure and goes on, so the saved function is put back even when the
  // check above fails.
  RunErrorFallback = saved;
  EXPECT_EQ(seen_code, 235);
  EXPECT_EQ(seen_address, 0x99u);
}

TEST(RunErrorTableTest, CodesOfTheFallback) {
  // Indexed by kind. Entry 0 is a filler, as kind 0 takes its code from IoStatus and the loop
  // starts at 1. Codes may repeat: kinds 3 and 7, the integer and the floating point division by
  // zero, both give 200.
  const int32_t codes[kRunErrorKindCount] = {
      -1,  203, 204, 200, 201, 215, 207, 200, 205, 206, 219, 216, 218, 217,
      202, 220, 221, 222, 223, 224, 225, 227, 255, 228, 229, 235, 236};
  IoStatus = 0x1E8;  // low eight bits 0xE8, bit 7 set
  // 0x1E8 keeps its low eight bits, 0xE8 or 232. Read as a signed byte that would be -24, so the
  // check also shows that the byte is taken as unsigned.
  EXPECT_EQ(RunErrorCode(0), 0xE8);
  EXPECT_EQ(RunErrorCode(40), 0xE8);
  // With no code pending, a kind that wrongly fell back to IoStatus would give 0, which is in none
  // of the rows checked.
  IoStatus = 0;
  for (int kind = 1; kind < kRunErrorKindCount; ++kind) {
    EXPECT_EQ(RunErrorCode(kind), codes[kind]) << kind;
  }
}

TEST(ClassTreeTest, ClassesDescendAsDeclared) {
  struct Case {
    const ClassInfo* cls;
    const char* chain;
  };
  const Case cases[] = {
      {&EOutOfMemory::kClass, "EOutOfMemory EHeapException Exception TObject"},
      {&EDivByZero::kClass, "EDivByZero EIntError EExternal Exception TObject"},
      {&EOverflow::kClass, "EOverflow EMathError EExternal Exception TObject"},
      {&EAccessViolation::kClass,
       "EAccessViolation EExternal Exception TObject"},
      {&ENoMonitorSupportException::kClass,
       "ENoMonitorSupportException EMonitor Exception TObject"},
      {&EInOutError::kClass, "EInOutError Exception TObject"},
      {&EConvertError::kClass, "EConvertError Exception TObject"},
      {&EAbstractError::kClass, "EAbstractError Exception TObject"},
  };
  for (const Case& c : cases) {
    std::string chain;
    // Follows the base links from the class up to TObject, whose base is null.
    for (const ClassInfo* step = c.cls; step != nullptr; step = step->base) {
      if (!chain.empty()) chain += ' ';
      chain += step->name;
    }
    EXPECT_EQ(chain, c.chain);
  }
  // Both lie under EExternal but on different branches, so neither is the other's ancestor. The
  // next check shows that the relation runs upwards only: EExternal is an Exception, not the
  // reverse.
  EXPECT_FALSE(InheritsFrom(EOverflow::kClass, EIntError::kClass));
  EXPECT_FALSE(InheritsFrom(Exception::kClass, EExternal::kClass));
}

}  // namespace
}  // namespace nejvetsi::runtime
