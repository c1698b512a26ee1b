/*
 * Fills message placeholders in one left-to-right pass shared by both entry points. Fill reads the
 * format and hands each unit to a Sink, which either cuts at a fixed buffer's capacity or appends
 * to a string. The number writers collect digits lowest first in a local array, then put them out
 * in reverse.
 */
#include "runtime/text_format.h"

namespace nejvetsi::runtime {
namespace {

// Where the filled text goes: a fixed buffer that cuts, or a growing string.
class Sink {
 public:
  Sink(char16_t* out, size_t capacity) : out_(out), capacity_(capacity) {}
  explicit Sink(std::u16string* grow) : grow_(grow) {}

  // Units past the capacity are dropped, so length_ stops there; it stays 0 when a string grows.
  void Put(char16_t unit) {
    if (grow_ != nullptr) {
      grow_->push_back(unit);
    } else if (length_ < capacity_) {
      out_[length_++] = unit;
    }
  }
  void Put(std::u16string_view text) {
    for (char16_t unit : text) Put(unit);
  }
  size_t length() const { return length_; }

 private:
  char16_t* out_ = nullptr;
  size_t capacity_ = 0;
  size_t length_ = 0;
  std::u16string* grow_ = nullptr;
};

void PutUnsignedDecimal(Sink& sink, uint64_t value) {
  // Room for the largest 64-bit value, 18446744073709551615, which has 20 digits.
  char16_t digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) sink.Put(digits[--count]);
}

void PutDecimal(Sink& sink, const FormatArg& arg) {
  if (arg.is_unsigned() || arg.value() >= 0) {
    PutUnsignedDecimal(sink, static_cast<uint64_t>(arg.value()));
    return;
  }
  sink.Put(u'-');
  // Negating in unsigned arithmetic keeps the most negative value whole.
  PutUnsignedDecimal(sink, 0 - static_cast<uint64_t>(arg.value()));
}

void PutHex(Sink& sink, uint64_t value, int min_digits) {
  constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  // 64 bits need at most 16 digits, so min_digits must not exceed 16 either.
  char16_t digits[16];
  int count = 0;
  do {
    digits[count++] = kDigits[value & 0xF];
    value >>= 4;
  } while (value != 0);
  while (count < min_digits) digits[count++] = u'0';
  while (count > 0) sink.Put(digits[--count]);
}

void Fill(Sink& sink, std::u16string_view format,
          std::initializer_list<FormatArg> args) {
  const FormatArg* next = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    const char16_t unit = format[i];
    // A % that ends the format has no letter to read and is copied.
    if (unit != u'%' || i + 1 == format.size()) {
      sink.Put(unit);
      continue;
    }
    const char16_t letter = format[i + 1];
    if (letter == u'%') {
      sink.Put(u'%');
      ++i;
      continue;
    }
    if (letter != u'd' && letter != u'x' && letter != u'p' && letter != u's') {
      // Only the % goes out here; the next round handles the letter, so "%q" stays "%q".
      sink.Put(unit);
      continue;
    }
    // Skips the letter before the argument check, so a placeholder left without an argument
    // vanishes whole.
    ++i;
    if (next == args.end()) continue;
    const FormatArg& arg = *next++;
    if (arg.is_text()) {
      sink.Put(arg.text());
    } else if (letter == u'x') {
      PutHex(sink, arg.bits(), 1);
    } else if (letter == u'p') {
      PutHex(sink, arg.bits(), kPointerDigits);
    } else {
      PutDecimal(sink, arg);
    }
  }
}

}  // namespace

uint64_t FormatArg::bits() const {
  const uint64_t all = static_cast<uint64_t>(value_);
  // A shift by 64 would be undefined, so full width returns early; -1 at 4 bytes gives FFFFFFFF.
  if (width_bytes_ >= 8) return all;
  return all & ((uint64_t{1} << (8 * width_bytes_)) - 1);
}

size_t FormatTextTo(std::u16string_view format,
                    std::initializer_list<FormatArg> args, char16_t* out,
                    size_t capacity) {
  Sink sink(out, capacity);
  Fill(sink, format, args);
  return sink.length();
}

std::u16string FormatText(std::u16string_view format,
                          std::initializer_list<FormatArg> args) {
  std::u16string text;
  Sink sink(&text);
  Fill(sink, format, args);
  return text;
}

}  // namespace nejvetsi::runtime
