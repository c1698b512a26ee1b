// A held raise against a thrown one: the same statement failing by either
// road gives the handlers the same object, address, order and freeing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>

#include "process/exception_setup.h"
#include "runtime/check_io.h"
#include "runtime/current_exception.h"
#include "runtime/exception_classes.h"
#include "runtime/exception_handling.h"
#include "runtime/fpu.h"
#include "runtime/held_raise.h"
#include "runtime/io_errors.h"
#include "runtime/io_status.h"
#include "runtime/run_errors.h"
#include "support/allocation_count.h"
#include "support/counted_exception.h"
#include "support/exception_text.h"

namespace nejvetsi::runtime {
namespace {

using test_support::HandlerLine;
using test_support::Narrow;

enum class Road { kThrown, kHeld };

// The run-time with its hooks, as start-up leaves it.
class HeldRaiseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFpu();
    LoadRunErrorMessages();
    process::InitExceptions();
    IoStatus = 0;
  }
  void TearDown() override {
    process::DoneExceptions();
    IoStatus = 0;
  }
};

// The body of a TryExcept whose one statement ends with the I/O check, by
// the road: CheckIo, or CheckIoHeld returned. after_ran tells whether the
// body went on past the check.
template <Road kRoad>
auto IoStatementBody(bool* after_ran) {
  if constexpr (kRoad == Road::kThrown) {
    return [after_ran] {
      CheckIo();
      *after_ran = true;
    };
  } else {
    return [after_ran]() -> HeldRaise {
      if (HeldRaise raise = CheckIoHeld()) return raise;
      *after_ran = true;
      return {};
    };
  }
}

#if defined(__x86_64__) || defined(__i386__)
// The function whose call ends right before address, when the instruction
// there is a direct call (E8 and a 32-bit displacement); else 0.
uintptr_t CalledBefore(uintptr_t address) {
  const auto* code = reinterpret_cast<const uint8_t*>(address);
  if (code[-5] != 0xE8) return 0;
  int32_t displacement;
  std::memcpy(&displacement, code - 4, sizeof displacement);
  return address + static_cast<uintptr_t>(static_cast<intptr_t>(displacement));
}
#endif

// What the handler of a failed I/O statement sees, and what the failure
// allocated up to the handler.
struct IoView {
  std::string line;
  int32_t io_code = 0;
  int32_t io_status_in_handler = -1;
  bool current_is_the_object = false;
  bool current_address_is_the_raise_address = false;
  bool later_statement_ran = false;
  uint64_t allocations = 0;
  uintptr_t raise_address = 0;

  // Everything but the address, which is each road's own call, and the
  // allocations, of which the throw may make one more.
  auto Seen() const {
    return std::tie(line, io_code, io_status_in_handler,
                    current_is_the_object,
                    current_address_is_the_raise_address, later_statement_ran);
  }
};

// The blocks that making the I/O exception for code takes.
uint64_t BlocksOfTheIoObject(int32_t code) {
  IoStatus = code;
  const uint64_t before = test_support::AllocationCount();
  Exception* object = MakeIoException();
  const uint64_t blocks = test_support::AllocationCount() - before;
  FreeObject(object);
  return blocks;
}

template <Road kRoad>
IoView FailIoStatement(int32_t code) {
  IoView view;
  IoStatus = code;
  const uint64_t allocations = test_support::AllocationCount();
  TryExcept<EInOutError>(
      IoStatementBody<kRoad>(&view.later_statement_ran),
      [&](EInOutError& e, uintptr_t address) {
        view.allocations = test_support::AllocationCount() - allocations;
        view.line = HandlerLine(e);
        view.io_code = e.IoCode();
        view.io_status_in_handler = IoStatus;
        view.current_is_the_object = CurrentExceptionObject() == &e;
        view.current_address_is_the_raise_address =
            CurrentExceptionAddress() == address;
        view.raise_address = address;
      });
  EXPECT_EQ(CurrentExceptionObject(), nullptr) << "the handler has ended";
  return view;
}

TEST_F(HeldRaiseTest, AFailedIoCheckGivesTheHandlerWhatAThrowGives) {
  for (const int32_t code : {106, 6, 104}) {
    const IoView thrown = FailIoStatement<Road::kThrown>(code);
    const IoView held = FailIoStatement<Road::kHeld>(code);
    EXPECT_EQ(held.Seen(), thrown.Seen()) << code;
    EXPECT_EQ(held.io_code, code);
    EXPECT_EQ(held.io_status_in_handler, 0) << "taken by making the object";
    EXPECT_TRUE(held.current_is_the_object);
    EXPECT_TRUE(held.current_address_is_the_raise_address);
    EXPECT_FALSE(held.later_statement_ran);
    // The held road allocates the object's blocks and nothing more. A throw
    // adds blocks of the C++ run-time's own (the exception in flight, and
    // the unwinder's tables at the first throw on some hosts), which the
    // count sees where that run-time is linked into the test.
    EXPECT_EQ(held.allocations, BlocksOfTheIoObject(code)) << code;
    EXPECT_GE(thrown.allocations, held.allocations) << code;
    // Each road's address is the one right after the call of its raise, in
    // the statement's code.
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_EQ(CalledBefore(thrown.raise_address),
              reinterpret_cast<uintptr_t>(&RaiseIoErrorAfterCall));
    EXPECT_EQ(CalledBefore(held.raise_address),
              reinterpret_cast<uintptr_t>(&HoldIoErrorAfterCall));
#endif
  }
}

TEST_F(HeldRaiseTest, NothingPendingHoldsNothing) {
  bool after_ran = false;
  bool handled = false;
  TryExcept<Exception>(IoStatementBody<Road::kHeld>(&after_ran),
                       [&](Exception&) { handled = true; });
  EXPECT_TRUE(after_ran);
  EXPECT_FALSE(handled);
}

using test_support::CountedException;

// A body that raises object at 0x42 by the road.
template <Road kRoad>
auto RaisingBody(TObject* object) {
  if constexpr (kRoad == Road::kThrown) {
    return [object] { RaiseObject(object, 0x42); };
  } else {
    return [object]() -> HeldRaise { return HoldObject(object, 0x42); };
  }
}

// The addresses the tests raise at, as numbers; any other is the program's
// own code.
std::string AddressText(uintptr_t address) {
  return address < 0x100 ? std::to_string(address) : "(code)";
}

// The events of a raise of a counted object inside two handlers of
// Exception, in order: which handler ran, what it saw, when the object was
// freed. With int_error_first a handler of EIntError, which does not take the
// object, sits between the raise and the inner handler.
template <Road kRoad>
std::string Events(bool int_error_first, void (*inner_handler)(Exception&)) {
  std::string events;
  int frees = 0;
  auto* object = new CountedException(&frees);
  auto note = [&](const char* who, Exception& e, uintptr_t at) {
    events += std::string(who) + " " + Narrow(e.ClassName()) +
              (&e == object ? " (the object)" : "") +
              (CurrentExceptionObject() == &e ? " current" : "") + " at " +
              AddressText(at) + " frees " + std::to_string(frees) + "; ";
  };
  auto inner = [&](Exception& e, uintptr_t at) {
    note("inner", e, at);
    inner_handler(e);
    note("inner's end", e, at);
  };
  TryExcept<Exception>(
      [&] {
        if (int_error_first) {
          TryExcept<Exception>(
              [&] {
                TryExcept<EIntError>(RaisingBody<kRoad>(object),
                                     [&](EIntError& e, uintptr_t at) {
                                       note("EIntError", e, at);
                                     });
              },
              inner);
        } else {
          TryExcept<Exception>(RaisingBody<kRoad>(object), inner);
        }
      },
      [&](Exception& e, uintptr_t at) { note("outer", e, at); });
  events += "after: frees " + std::to_string(frees) +
            (CurrentExceptionObject() == nullptr ? ", none current" : "");
  return events;
}

TEST_F(HeldRaiseTest, HandlersSeeTheSameEventsByEitherRoad) {
  struct Case {
    const char* name;
    bool int_error_first;
    void (*inner_handler)(Exception&);
    const char* events;
  };
  const Case cases[] = {
      {"handled, freed at the handler's end", false, [](Exception&) {},
       "inner CountedException (the object) current at 66 frees 0; "
       "inner's end CountedException (the object) current at 66 frees 0; "
       "after: frees 1, none current"},
      {"passed on by a handler of another class", true, [](Exception&) {},
       "inner CountedException (the object) current at 66 frees 0; "
       "inner's end CountedException (the object) current at 66 frees 0; "
       "after: frees 1, none current"},
      {"the handler's own check raises", false,
       [](Exception&) {
         IoStatus = kIoInvalidNumericInput;
         CheckIo();
       },
       "inner CountedException (the object) current at 66 frees 0; "
       "outer EInOutError current at (code) frees 1; "
       "after: frees 1, none current"},
      {"the handler raises its object again", false,
       [](Exception& e) { RaiseObject(&e, 0x43); },
       "inner CountedException (the object) current at 66 frees 0; "
       "outer CountedException (the object) current at 67 frees 0; "
       "after: frees 1, none current"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Events<Road::kThrown>(c.int_error_first, c.inner_handler),
              c.events)
        << c.name;
    EXPECT_EQ(Events<Road::kHeld>(c.int_error_first, c.inner_handler),
              c.events)
        << c.name;
  }
}

TEST_F(HeldRaiseTest, OtherExceptionsInAHoldingBodyAreTakenAsEver) {
  struct Case {
    const char* name;
    void (*raise)();
    const char* line;
  };
  const Case cases[] = {
      {"run-time error", [] { RaiseRunError(kRunErrorDivByZero, 0); },
       "EDivByZero: Division by zero"},
      {"floating-point trap", [] { SignalConditions(kOverflow); },
       "EOverflow: Floating point overflow"},
      {"an I/O check that throws", [] {
         IoStatus = 5;
         CheckIo();
       },
       "EInOutError: File access denied"},
  };
  for (const Case& c : cases) {
    std::string line = "(nothing raised)";
    bool after_ran = false;
    TryExcept<Exception>(
        [&]() -> HeldRaise {
          c.raise();
          after_ran = true;
          return CheckIoHeld();
        },
        [&](Exception& e) { line = HandlerLine(e); });
    EXPECT_EQ(line, c.line) << c.name;
    EXPECT_FALSE(after_ran) << c.name;
    EXPECT_EQ(CurrentExceptionObject(), nullptr) << c.name;
  }
  EXPECT_EQ(CurrentFpu().control_word, kStartupControlWord)
      << "the trap's catch reset the unit";
}

// Another hook is called as ever: only the usual one's outcome is held.
TEST_F(HeldRaiseTest, AnotherErrorHookIsCalledByEitherRoad) {
  static int frees = 0;
  static int hook_kind = -1;
  static uintptr_t hook_address = 0;
  ErrorHook = [](int kind, uintptr_t address) {
    hook_kind = kind;
    hook_address = address;
    RaiseObject(new CountedException(&frees), 0x77);
  };
  auto fail = [&](auto body) {
    frees = 0;
    hook_kind = -1;
    IoStatus = 106;
    std::string line;
    uintptr_t at = 0;
    TryExcept<Exception>(body, [&](Exception& e, uintptr_t address) {
      line = HandlerLine(e);
      at = address;
    });
    EXPECT_EQ(line, "CountedException: counted");
    EXPECT_EQ(at, 0x77u);
    EXPECT_EQ(hook_kind, 0);
    EXPECT_NE(hook_address, 0u);
    EXPECT_EQ(IoStatus, 106) << "this hook makes no I/O exception";
    EXPECT_EQ(frees, 1);
  };
  bool after_ran = false;
  fail(IoStatementBody<Road::kThrown>(&after_ran));
  fail(IoStatementBody<Road::kHeld>(&after_ran));
  EXPECT_FALSE(after_ran);
}

TEST(HeldRaiseFallbackTest, WithoutErrorHookTheFallbackEndsTheProcess) {
  ASSERT_EQ(ErrorHook, nullptr);
  EXPECT_EXIT(
      {
        IoStatus = 0x1234;
        const HeldRaise raise = CheckIoHeld();
        (void)raise;
      },
      ::testing::ExitedWithCode(0x34), "");
}

}  // namespace
}  // namespace nejvetsi::runtime
