// The report text of an escaped exception, and the placeholder filling that
// every message goes through.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <process.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "runtime/exception_classes.h"
#include "runtime/exception_report_text.h"
#include "runtime/message_texts.h"
#include "runtime/text_format.h"
#include "support/allocation_count.h"
#include "support/exception_text.h"

namespace nejvetsi::runtime {
namespace {

using test_support::Narrow;

// Compares exception reports, filled-in message formats and built-in texts with exact expected
// strings. Report tests format an exception at a code address of this program and narrow the
// result. Since the load position is not known beforehand, they read the address field back as a
// number, then either rebuild the line from it with fixed-width upper-case digits or compare it
// with the address passed in. The remaining tests call the format and text lookup functions
// directly and share no state.
std::string Hex(uintptr_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text(sizeof(void*) * 2, '0');
  // Fills from the last digit to the first, four bits at a time. The test precedes the decrement,
  // so index 0 is still written and the unsigned counter ends the loop without being used after it
  // wraps.
  for (size_t i = text.size(); i-- > 0; value >>= 4)
    text[i] = kDigits[value & 0xF];
  return text;
}

std::string ProgramName() {
#ifdef _WIN32
  return "report_text_test.exe";
#else
  // Takes the name from the running file itself, so the expected text stays right if the test
  // program is renamed.
  return std::filesystem::read_symlink("/proc/self/exe").filename().string();
#endif
}

// Returns its own address; its module is this test program.
[[gnu::noinline]] uintptr_t SomeCodeAddress() {
  return reinterpret_cast<uintptr_t>(&SomeCodeAddress);
}

// The address field of a report, as a number.
uintptr_t ReportedAddress(const std::string& report) {
  // The first match is the one before the address, because the module line precedes the message.
  // The 4 added below skips " at " itself.
  const size_t at = report.find(" at ");
  return static_cast<uintptr_t>(
      std::stoull(report.substr(at + 4, sizeof(void*) * 2), nullptr, 16));
}

TEST(ExceptionReportTest, MessagePointRule) {
  struct Case {
    const char16_t* message;
    const char* second_line;
  };
  // A point is added unless the message is empty or already ends in one. Two closing points are
  // kept as they are.
  const Case cases[] = {
      {u"Invalid numeric input", "Invalid numeric input.\r\n"},
      {u"Already ends in a point.", "Already ends in a point.\r\n"},
      {u"", "\r\n"},
      {u"Ends in two..", "Ends in two..\r\n"},
  };
  const uintptr_t address = SomeCodeAddress();
  for (const Case& c : cases) {
    const EInOutError object(c.message, 106);
    const std::string report = Narrow(FormatExceptionReport(object, address));
    // The address is parsed from the report and formatted again, so this checks its width, padding
    // and letter case, not its value. The next test covers the value.
    const std::string first_line = "Exception EInOutError in module " +
                                   ProgramName() + " at " +
                                   Hex(ReportedAddress(report)) + ".\r\n";
    EXPECT_EQ(report, first_line + c.second_line);
  }
}

TEST(ExceptionReportTest, AddressIsRelativeToItsModule) {
  const Exception object(u"m");
  const uintptr_t address = SomeCodeAddress();
  const uintptr_t relative =
      ReportedAddress(Narrow(FormatExceptionReport(object, address)));
  EXPECT_LT(relative, address) << "not the absolute address";
  // Moving 16 bytes within the module must move the reported address by the same 16, so the amount
  // subtracted is constant.
  EXPECT_EQ(
      ReportedAddress(Narrow(FormatExceptionReport(object, address + 16))),
      relative + 16);
}

TEST(ExceptionReportTest, AddressInNoModuleCountsAsTheProgramLessAPage) {
  const Exception object(u"m");
  // No module holds so low an address. The program is named instead and one page of 0x1000 is
  // taken off: 0x5010 - 0x1000 = 0x4010.
  EXPECT_EQ(Narrow(FormatExceptionReport(object, 0x5010)),
            "Exception Exception in module " + ProgramName() + " at " +
                Hex(0x4010) + ".\r\nm.\r\n");
}

TEST(ExceptionReportTest, ModuleOfAnotherFileIsNamedByItsFileName) {
  const Exception object(u"m");
#ifdef _WIN32
  // Imported from the C run-time's DLL, not linked into the program.
  const std::string report = Narrow(
      FormatExceptionReport(object, reinterpret_cast<uintptr_t>(&_getpid)));
  EXPECT_EQ(report.find("Exception Exception in module msvcrt.dll at "), 0u)
      << report;
#else
  // Only the start of the name is compared, since what follows "libc.so" can differ between
  // systems.
  const std::string report = Narrow(
      FormatExceptionReport(object, reinterpret_cast<uintptr_t>(&std::abort)));
  EXPECT_EQ(report.find("Exception Exception in module libc.so"), 0u) << report;
#endif
}

// An escaped EOutOfMemory is reported while memory may still be exhausted.
TEST(ExceptionReportTest, FormattingAllocatesNothing) {
  const Exception object(u"Out of memory");
  ExceptionReportText report;
  // The first text read looks for a language file, as start-up does.
  FormatExceptionReport(object, SomeCodeAddress(), &report);
  const uint64_t allocations = test_support::AllocationCount();
  FormatExceptionReport(object, SomeCodeAddress(), &report);
  EXPECT_EQ(test_support::AllocationCount(), allocations);
  EXPECT_GT(report.length, 0u);
}

TEST(ExceptionReportTest, LongTextIsCutAtTheBuffer) {
  const Exception object(std::u16string(3000, u'x'));
  ExceptionReportText report;
  FormatExceptionReport(object, SomeCodeAddress(), &report);
  EXPECT_EQ(report.length, kExceptionReportCapacity);
  // An x in the last place shows that the cut fell inside the message, with no room kept for a
  // point or line end.
  EXPECT_EQ(report.text[kExceptionReportCapacity - 1], u'x');
}

TEST(TextFormatTest, PlaceholdersTakeTheArgumentsInOrder) {
  using A = FormatArg;
  // Pads a three-digit address to full pointer width: with 8-byte pointers, 16 - 3 = 13 zeros
  // before "ABC".
  const std::u16string zeros(sizeof(void*) * 2 - 3, u'0');
  EXPECT_EQ(FormatText(u"I/O error %d", {A::Integer(-12)}), u"I/O error -12");
  // The smallest value has no positive counterpart in 64 bits, so negating it as a signed number
  // before writing the digits would overflow.
  EXPECT_EQ(FormatText(u"%d", {A::Integer(INT64_MIN)}),
            u"-9223372036854775808");
  EXPECT_EQ(FormatText(u"External exception %x", {A::Unsigned(0xC000001D)}),
            u"External exception C000001D");
  EXPECT_EQ(FormatText(u"%x", {A::Unsigned(0)}), u"0");
  // The size of 4 bytes limits -1 to eight hexadecimal digits, not the sixteen of its 64-bit form.
  EXPECT_EQ(FormatText(u"%x", {A::Integer(-1, 4)}), u"FFFFFFFF");
  EXPECT_EQ(FormatText(u"%p", {A::Address(0xABC)}), zeros + u"ABC");
  EXPECT_EQ(FormatText(u"%s at %p", {A::Text(u"x"), A::Address(0)}),
            u"x at " + zeros + u"000");
  // A doubled percent sign gives one sign and uses up no argument, so "done" is left for %s.
  EXPECT_EQ(FormatText(u"100%% %s", {A::Text(u"done")}), u"100% done");
}

TEST(TextFormatTest, BrokenFormatsStillGiveText) {
  using A = FormatArg;
  // A placeholder without an argument gives empty text.
  EXPECT_EQ(FormatText(u"%d and %d", {A::Integer(1)}), u"1 and ");
  // An unknown letter and a lone percent sign at the end are copied unchanged.
  EXPECT_EQ(FormatText(u"%q 50%", {A::Integer(1)}), u"%q 50%");
  // When letter and argument disagree, the argument's own kind decides how it is written.
  EXPECT_EQ(FormatText(u"%s", {A::Integer(-3)}), u"-3");
  EXPECT_EQ(FormatText(u"%d", {A::Text(u"t")}), u"t");
}

TEST(TextFormatTest, FixedBufferCutsTheText) {
  char16_t buffer[4];
  // The full text "abcdef" has six characters and four fit. The result is the count written, and
  // no terminator is added, so the check below passes the length explicitly.
  EXPECT_EQ(FormatTextTo(u"ab%s", {FormatArg::Text(u"cdef")}, buffer, 4), 4u);
  EXPECT_EQ(std::u16string(buffer, 4), u"abcd");
}

// The program's own texts by id: the first and last ids, one between, and
// ids in and around the range that have none.
TEST(BuiltInTextTest, FindsEveryIdItHasAndNoOther) {
  const struct {
    uint16_t id;
    const char16_t* text;
  } cases[] = {
      {65441, u"Invalid file name - %s"},
      {65527, u"Invalid numeric input"},
      {65535, u"Invalid pointer operation"},
      {0, u""},
      {65440, u""},
      {65496, u""},
      {65512, u""},
  };
  for (const auto& c : cases) {
    // An id without a text gives an empty string, not a failure.
    EXPECT_EQ(BuiltInText(c.id), c.text) << c.id;
  }
}

}  // namespace
}  // namespace nejvetsi::runtime
