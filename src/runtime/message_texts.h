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

// Text ids the code names directly; the others appear only in the tables of
// run_errors.cc and io_errors.cc.
inline constexpr uint16_t kTextInvalidFileName = 65441;  // "... - %s"
inline constexpr uint16_t kTextAccessViolationInModule = 65498;
inline constexpr uint16_t kTextAccessViolationNoModule = 65505;
inline constexpr uint16_t kTextExceptionReport = 65510;
inline constexpr uint16_t kTextRead = 65515;
inline constexpr uint16_t kTextWrite = 65516;
inline constexpr uint16_t kTextIoError = 65521;

// The text with this id: the language file's when it holds one, else the
// program's own; empty for an id that neither knows.
std::u16string LoadResString(uint16_t id);

// The same as a view that stays valid for the rest of the run.
std::u16string_view LoadResStringView(uint16_t id);

// The program's own text with this id; empty for an id it does not know.
std::u16string_view BuiltInText(uint16_t id);

}  // namespace nejvetsi::runtime

#endif  // NEJVETSI_RUNTIME_MESSAGE_TEXTS_H_
