// Exceptions as the tests compare them: in plain text.
//
//   Narrow(u"EOverflow")   "EOverflow"
//   HandlerLine(e)         "EOverflow: Floating point overflow", the line the
//                          dialogue's handler writes for e
//
// Narrow keeps the low byte of each code unit, which is the text itself for
// the ASCII names and messages the tests meet.
#ifndef NEJVETSI_TESTS_SUPPORT_EXCEPTION_TEXT_H_
#define NEJVETSI_TESTS_SUPPORT_EXCEPTION_TEXT_H_

#include <string>
#include <string_view>

#include "runtime/exception_classes.h"

namespace nejvetsi::test_support {

inline std::string Narrow(std::u16string_view text) {
  std::string narrow;
  for (char16_t unit : text) narrow.push_back(static_cast<char>(unit));
  return narrow;
}

inline std::string HandlerLine(const runtime::Exception& e) {
  return Narrow(e.ClassName()) + ": " + Narrow(e.Message());
}

}  // namespace nejvetsi::test_support

#endif  // NEJVETSI_TESTS_SUPPORT_EXCEPTION_TEXT_H_
