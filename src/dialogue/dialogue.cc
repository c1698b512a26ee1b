#include "dialogue/dialogue.h"

#include <bit>
#include <cstdint>
#include <string_view>

#include "runtime/check_io.h"
#include "runtime/exception_classes.h"
#include "runtime/exception_handling.h"
#include "runtime/held_raise.h"
#include "textio/extended_arithmetic.h"
#include "textio/real_io.h"
#include "textio/text_input.h"
#include "textio/text_output.h"
#include "textio/text_stream.h"

namespace nejvetsi::dialogue {
namespace {

using textio::ConsoleIn;
using textio::ConsoleOut;
using textio::Extended;

// The dialogue's texts, their lengths known here: a text passed as a pointer
// would have its length counted at every write.
constexpr std::u16string_view kPrompt = u"Zadej 2 cisla: ";
constexpr std::u16string_view kResult = u"Nejvetsi z cisel ";
constexpr std::u16string_view kBetween = u" je ";
constexpr std::u16string_view kAfterClassName = u": ";

// Each number is shown with three decimals at the least width.
constexpr int32_t kWidth = 1;
constexpr int32_t kDecimals = 3;

// The store of a read value into its double, with the wait that makes a
// value beyond the double range trap here, before anything else happens.
double StoreDouble(Extended value) {
  return std::bit_cast<double>(textio::NarrowToDouble(value));
}

Extended Widen(double value) {
  return textio::WidenDouble(std::bit_cast<uint64_t>(value));
}

// Steps 1 to 8. Each statement's check hands its exception back to the
// handler in RunDialogue, right above, instead of throwing it (held_raise.h).
runtime::HeldRaise Steps() {
  textio::WriteText(ConsoleOut, kPrompt);
  textio::FlushText(ConsoleOut);
  if (runtime::HeldRaise raise = runtime::CheckIoHeld()) return raise;

  // One statement: a malformed first number leaves 106 pending, yet the
  // second read and the line skip still run before the check.
  const double first = StoreDouble(textio::ReadReal(ConsoleIn));
  const double second = StoreDouble(textio::ReadReal(ConsoleIn));
  textio::SkipLine(ConsoleIn);
  if (runtime::HeldRaise raise = runtime::CheckIoHeld()) return raise;

  const double larger = Max(first, second);

  textio::WriteText(ConsoleOut, kResult);
  textio::WriteReal(ConsoleOut, Widen(first), kWidth, kDecimals);
  textio::WriteChar(ConsoleOut, u' ');
  textio::WriteReal(ConsoleOut, Widen(second), kWidth, kDecimals);
  textio::WriteText(ConsoleOut, kBetween);
  textio::WriteReal(ConsoleOut, Widen(larger), kWidth, kDecimals);
  textio::EndLine(ConsoleOut);
  if (runtime::HeldRaise raise = runtime::CheckIoHeld()) return raise;

  textio::SkipLine(ConsoleIn);
  return runtime::CheckIoHeld();
}

// The handler: its own check throws, so that an exception it raises leaves
// the dialogue.
void ReportLine(const runtime::Exception& exception) {
  textio::WriteText(ConsoleOut, exception.ClassName());
  textio::WriteText(ConsoleOut, kAfterClassName);
  textio::WriteText(ConsoleOut, exception.Message());
  textio::EndLine(ConsoleOut);
  runtime::CheckIo();
}

}  // namespace

double Max(double first, double second) {
  return textio::Compare(Widen(first), Widen(second)) ==
                 textio::Ordering::kGreater
             ? first
             : second;
}

void RunDialogue() {
  runtime::TryExcept<runtime::Exception>(Steps, ReportLine);
}

}  // namespace nejvetsi::dialogue
