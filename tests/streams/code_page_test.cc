// The conversion of UTF-16 text into code-page bytes, its substitutions and
// its capacity limit.
#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <string>

namespace nejvetsi::platform {
namespace {

// Converts into a 64-byte buffer and returns just the bytes reported as written. The capacity goes
// to the converter as given, so callers must keep it at 64 or less. Building the string from a
// count keeps embedded zero bytes.
std::string Convert(uint32_t code_page, std::u16string_view text,
                    size_t capacity) {
  uint8_t out[64];
  const size_t count =
      WideToCodePage(code_page, text.data(), text.size(), out, capacity);
  EXPECT_LE(count, capacity);
  return std::string(reinterpret_cast<const char*>(out), count);
}

// Both strings carry their own length. A row with a zero inside must pass that length, as the one
// with 3 does, because a bare literal would end at the zero.
struct Case {
  uint32_t code_page;
  std::u16string text;
  std::string bytes;
};

class WideToCodePageTest : public ::testing::TestWithParam<Case> {};

TEST_P(WideToCodePageTest, ConvertsWhole) {
  const Case& c = GetParam();
  EXPECT_EQ(Convert(c.code_page, c.text, 64), c.bytes);
}

// The UTF-8 rows sit on the edges between encoded lengths: U+007F takes one byte, U+0080 two,
// U+0800 three and U+10000 four. A surrogate pair is one character and so gives one question mark:
// in the first ASCII row, U+00E9, the pair and the lone surrogate give three.
INSTANTIATE_TEST_SUITE_P(
    Cases, WideToCodePageTest,
    ::testing::Values(
        Case{kCodePageUtf8, u"", ""},
        Case{kCodePageUtf8, std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
        Case{kCodePageUtf8, u"\u007F\u0080\u07FF\u0800\uFFFF",
             "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
        Case{kCodePageUtf8, u"\U00010000\U0010FFFF",
             "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
        // Unpaired surrogates, high or low, in the middle or at the end.
        Case{kCodePageUtf8, u"\xDC00\xD800x\xD83D", "??x?"},
        Case{kCodePageAscii, u"a\u00E9\U0001F600\xDC00\x7F", "a???\x7F"},
        // Plain ASCII, then the general way from the first other character.
        Case{kCodePageUtf8, u"Zadej\U0001F600 \u00E9x",
             "Zadej\xF0\x9F\x98\x80 \xC3\xA9x"},
        Case{kCodePageAscii, u"ab\U0001F600c\xD800", "ab?c?"},
        Case{28592, u"\u010D\u0161", "\xE8\xB9"},
        Case{1251, u"\u0416\u00E9", "\xC6?"},
        Case{1250, u"\U0001F600\xD800x", "??x"},
        // A code page without a table keeps to ASCII.
        Case{4294967, u"a\u00E9", "a?"}));

TEST(WideToCodePageCapacityTest, StopsAtTheLastWholeCharacter) {
  const struct {
    uint32_t code_page;
    std::u16string text;
    size_t capacity;
    std::string bytes;
  } cases[] = {
      {kCodePageUtf8, u"a\u20AC", 3, "a"},
      {kCodePageUtf8, u"a\u20AC", 4, "a\xE2\x82\xAC"},
      {kCodePageUtf8, u"a\U0001F600", 4, "a"},
      {kCodePageUtf8, u"ab\xD800", 2, "ab"},
      {kCodePageAscii, u"abc", 2, "ab"},
      {kCodePageUtf8, u"ab\u20AC", 2, "ab"},
      {kCodePageUtf8, u"ab\u20AC", 4, "ab"},
      {kCodePageUtf8, u"ab\u20ACc", 5, "ab\xE2\x82\xAC"},
      {kCodePageAscii, u"ab\u20ACc", 3, "ab?"},
      {1252, u"a\u20ACb", 2, "a\x80"},
      {1252, u"a\u010Db", 2, "a?"},
      {1252, u"abc", 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Convert(c.code_page, c.text, c.capacity), c.bytes)
        << c.code_page << " capacity " << c.capacity;
  }
}

// ASCII goes in blocks of units, the last one overlapping the one before:
// every length up to a few blocks, with one character that is not ASCII (or
// a unit just above ASCII's range, whose top byte is zero) at every place,
// and every capacity, against the same text converted a unit at a time.
TEST(WideToCodePageCapacityTest, BlocksOfAsciiMeetEveryEndAndStop) {
  for (const char16_t other : {u'\u00E9', u'\u0080', u'\u0100', u'\u8000'}) {
    for (size_t length = 0; length <= 40; ++length) {
      for (size_t place = 0; place <= length; ++place) {
        std::u16string text;
        std::string expected;
        for (size_t i = 0; i < length; ++i) {
          const char ascii = static_cast<char>('!' + (i * 7) % 94);
          text += i == place ? other : char16_t(ascii);
          expected += i == place ? '?' : ascii;
        }
        for (size_t capacity = 0; capacity <= length + 1; ++capacity) {
          EXPECT_EQ(Convert(kCodePageAscii, text, capacity),
                    expected.substr(0, capacity))
              << "length " << length << " at " << place << " capacity "
              << capacity;
        }
      }
    }
  }
}

}  // namespace
}  // namespace nejvetsi::platform
