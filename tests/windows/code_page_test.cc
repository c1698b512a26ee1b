// Text into code-page bytes through the system's own conversion: the code
// pages the program meets (Central European ANSI and OEM, Western, UTF-8), and
// a buffer too small for the whole text.
#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nejvetsi::platform {
namespace {

std::vector<uint8_t> Convert(uint32_t code_page, const std::u16string& text,
                             size_t capacity) {
  std::vector<uint8_t> out(capacity + 8, 0xEE);
  const size_t written =
      WideToCodePage(code_page, text.data(), text.size(), out.data(), capacity);
  EXPECT_LE(written, capacity);
  for (size_t i = capacity; i < out.size(); ++i) {
    EXPECT_EQ(out[i], 0xEE) << "wrote past the capacity at " << i;
  }
  out.resize(written);
  return out;
}

std::vector<uint8_t> ConvertWhole(uint32_t code_page,
                                  const std::u16string& text) {
  return Convert(code_page, text, kMaxBytesPerUtf16Unit * text.size());
}

struct WholeCase {
  uint32_t code_page;
  std::u16string text;
  std::vector<uint8_t> bytes;
};

TEST(WideToCodePageTest, ConvertsWholeTexts) {
  const WholeCase cases[] = {
      {1250,
       u"Zadej 2 cisla: ",
       {'Z', 'a', 'd', 'e', 'j', ' ', '2', ' ', 'c', 'i', 's', 'l', 'a', ':',
        ' '}},
      {1250, u"\u010D\u00E9\u20AC", {0xE8, 0xE9, 0x80}},
      {852, u"\u010D\u00E9", {0x9F, 0x82}},
      {1252, u"\u00E9\u20AC", {0xE9, 0x80}},
      {kCodePageUtf8, u"a\u00E9\u20AC", {'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC}},
      {kCodePageUtf8, u"\U0001F600", {0xF0, 0x9F, 0x98, 0x80}},
      // Characters the code page lacks, and an unpaired surrogate, become
      // the system's substitute.
      {1252, u"\u4E00x", {'?', 'x'}},
      {1250, u"a\xD800z", {'a', '?', 'z'}},
  };
  for (const WholeCase& c : cases) {
    EXPECT_EQ(ConvertWhole(c.code_page, c.text), c.bytes)
        << "code page " << c.code_page;
  }
}

TEST(WideToCodePageTest, EmptyTextWritesNothing) {
  EXPECT_TRUE(ConvertWhole(1250, u"").empty());
  EXPECT_TRUE(Convert(1250, u"abc", 0).empty());
}

struct ShortCase {
  std::u16string text;
  size_t capacity;
  std::vector<uint8_t> bytes;
};

// Only characters whose bytes fit whole are written; a surrogate pair is
// never split.
TEST(WideToCodePageTest, ShortBufferKeepsWholeCharacters) {
  const ShortCase cases[] = {
      {u"a\u00E9\u20AC", 5, {'a', 0xC3, 0xA9}},
      {u"a\u00E9\u20AC", 2, {'a'}},
      {u"a\u00E9\u20AC", 6, {'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC}},
      {u"\U0001F600", 3, {}},
      {u"x\U0001F600y", 5, {'x', 0xF0, 0x9F, 0x98, 0x80}},
  };
  for (const ShortCase& c : cases) {
    EXPECT_EQ(Convert(kCodePageUtf8, c.text, c.capacity), c.bytes)
        << "capacity " << c.capacity;
  }
}

TEST(WideToCodePageTest, SystemCodePagesConvertAscii) {
  for (const uint32_t code_page : {AnsiCodePage(), OemCodePage()}) {
    EXPECT_EQ(ConvertWhole(code_page, u"Nejvetsi 1.5"),
              (std::vector<uint8_t>{'N', 'e', 'j', 'v', 'e', 't', 's', 'i', ' ',
                                    '1', '.', '5'}))
        << "code page " << code_page;
  }
}

}  // namespace
}  // namespace nejvetsi::platform
