// The message texts of the run-time support, each with its 16-bit text id.
//
// The program's own texts are one table (message_texts.cc). LoadResString
// asks the resource module first, so a language file beside the program may
// replace any of them.
#ifndef NEJVETSI_RUNTIME_MESSAGE_TEXTS_H_
#define NEJVETSI_RUNTIME_MESSAGE_TEXTS_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace nejvetsi::runtime {

// The ids of the texts the run-time names, each a row of the table in
// message_texts.cc; the tables of run_errors.cc and io_errors.cc refer to
// their texts by these.
inline constexpr uint16_t kTextInvalidFileName = 65441;  // "... - %s"
inline constexpr uint16_t kTextVariantOperation = 65488;
inline constexpr uint16_t kTextVariantArgument = 65489;
inline constexpr uint16_t kTextExternalException = 65490;
inline constexpr uint16_t kTextAssertionFailed = 65491;
inline constexpr uint16_t kTextIntfCast = 65492;
inline constexpr uint16_t kTextSafecall = 65493;
inline constexpr uint16_t kTextMonitorLock = 65494;
inline constexpr uint16_t kTextNoMonitorSupport = 65495;
inline constexpr uint16_t kTextAccessViolationInModule = 65498;
inline constexpr uint16_t kTextInvalidCast = 65504;
inline constexpr uint16_t kTextAccessViolationNoModule = 65505;
inline constexpr uint16_t kTextAccessViolation = 65506;
inline constexpr uint16_t kTextStackOverflow = 65507;
inline constexpr uint16_t kTextControlC = 65508;
inline constexpr uint16_t kTextPrivilege = 65509;
inline constexpr uint16_t kTextExceptionReport = 65510;
inline constexpr uint16_t kTextVariantDispatch = 65514;
inline constexpr uint16_t kTextRead = 65515;
inline constexpr uint16_t kTextWrite = 65516;
inline constexpr uint16_t kTextVariantCreation = 65517;
inline constexpr uint16_t kTextVariantIndex = 65518;
inline constexpr uint16_t kTextVariantConversion = 65519;
inline constexpr uint16_t kTextOutOfMemory = 65520;
inline constexpr uint16_t kTextIoError = 65521;
inline constexpr uint16_t kTextFileNotFound = 65522;
inline constexpr uint16_t kTextTooManyOpenFiles = 65523;
inline constexpr uint16_t kTextFileAccessDenied = 65524;
inline constexpr uint16_t kTextReadBeyondEndOfFile = 65525;
inline constexpr uint16_t kTextDiskFull = 65526;
inline constexpr uint16_t kTextInvalidNumericInput = 65527;
inline constexpr uint16_t kTextDivByZero = 65528;
inline constexpr uint16_t kTextRange = 65529;
inline constexpr uint16_t kTextIntOverflow = 65530;
inline constexpr uint16_t kTextInvalidOp = 65531;
inline constexpr uint16_t kTextZeroDivide = 65532;
inline constexpr uint16_t kTextOverflow = 65533;
inline constexpr uint16_t kTextUnderflow = 65534;
inline constexpr uint16_t kTextInvalidPointer = 65535;

// The text with this id: the language file's when it holds one, else the
// program's own; empty for an id that neither knows.
std::u16string LoadResString(uint16_t id);

// The same as a view that stays valid for the rest of the run.
std::u16string_view LoadResStringView(uint16_t id);

// The program's own text with this id; empty for an id it does not know.
std::u16string_view BuiltInText(uint16_t id);

}  // namespace nejvetsi::runtime

#endif  // NEJVETSI_RUNTIME_MESSAGE_TEXTS_H_
