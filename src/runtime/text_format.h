// Filling the placeholders of a message text.
//
// A message text may come from a language file, so its placeholders are read
// from the text itself, in order, each taking the next argument:
//   %d  a signed decimal integer, a minus sign first when negative
//   %x  hexadecimal, uppercase digits, no leading zeros
//   %p  an address: uppercase hexadecimal with leading zeros, as many digits
//       as a pointer has (8 on a 32-bit build, 16 on a 64-bit one)
//   %s  a text
//   %%  a percent sign
// An argument of the other sort than its placeholder asks for is written in
// its own way (a number as decimal, a text as it stands); a placeholder with
// no argument left writes nothing; any other character after % is copied with
// the % as it stands. A broken text from a language file thus gives a
// readable message rather than a failure.
#ifndef NEJVETSI_RUNTIME_TEXT_FORMAT_H_
#define NEJVETSI_RUNTIME_TEXT_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace nejvetsi::runtime {

inline constexpr int kPointerDigits = static_cast<int>(sizeof(void*) * 2);

class FormatArg {
 public:
  // An integer: its value for %d, its bits as an unsigned value of
  // width_bytes for %x and %p.
  static FormatArg Integer(int64_t value, int width_bytes = 8) {
    return FormatArg(value, width_bytes);
  }
  static FormatArg Unsigned(uint64_t value) {
    return FormatArg(static_cast<int64_t>(value), 8, /*is_unsigned=*/true);
  }
  static FormatArg Address(uintptr_t value) { return Unsigned(value); }
  static FormatArg Text(std::u16string_view text) { return FormatArg(text); }

  bool is_text() const { return is_text_; }
  std::u16string_view text() const { return text_; }
  int64_t value() const { return value_; }
  bool is_unsigned() const { return is_unsigned_; }
  uint64_t bits() const;

 private:
  FormatArg(int64_t value, int width_bytes, bool is_unsigned = false)
      : value_(value), width_bytes_(width_bytes), is_unsigned_(is_unsigned) {}
  explicit FormatArg(std::u16string_view text) : is_text_(true), text_(text) {}

  bool is_text_ = false;
  std::u16string_view text_;
  int64_t value_ = 0;
  int width_bytes_ = 8;
  bool is_unsigned_ = false;
};

// Writes the filled text into out, cut after capacity units, and returns the
// number of units written. Allocates nothing.
size_t FormatTextTo(std::u16string_view format,
                    std::initializer_list<FormatArg> args, char16_t* out,
                    size_t capacity);

std::u16string FormatText(std::u16string_view format,
                          std::initializer_list<FormatArg> args);

}  // namespace nejvetsi::runtime

#endif  // NEJVETSI_RUNTIME_TEXT_FORMAT_H_
