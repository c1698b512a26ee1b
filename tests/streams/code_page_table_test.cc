// The single-byte code-page tables against the host's iconv, both ways: every
// byte 0x80..0xFF decoded, and every unit of the Basic Multilingual Plane
// encoded by the program's own conversion. The test uses iconv as the
// oracle; the program never does.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <string>

#include "platform/code_page.h"
#include "platform/posix/charset_name.h"
#include "platform/posix/code_page_tables.h"

namespace nejvetsi::platform {
namespace {

using posix::kNone;
using posix::kSingleByteCodePages;
using posix::SingleByteCodePage;

// Windows numbers the ISO 8859 parts 28591 to 28606.
std::string IconvName(uint32_t code_page) {
  if (code_page > 28590) return "ISO-8859-" + std::to_string(code_page - 28590);
  return "CP" + std::to_string(code_page);
}

TEST(CodePageTableTest, EachTableIsTheCodePageOfItsName) {
  for (const SingleByteCodePage& page : kSingleByteCodePages) {
    EXPECT_EQ(posix::CodePageFromCharsetName(IconvName(page.code_page)),
              page.code_page);
  }
}

// One iconv descriptor, asked about one character at a time.
class Oracle {
 public:
  Oracle(const std::string& to, const std::string& from)
      : descriptor_(iconv_open(to.c_str(), from.c_str())) {}
  ~Oracle() {
    if (is_open()) iconv_close(descriptor_);
  }
  Oracle(const Oracle&) = delete;
  Oracle& operator=(const Oracle&) = delete;

  bool is_open() const {
    return descriptor_ != reinterpret_cast<iconv_t>(-1);
  }

  // False where iconv refuses the input. The shift state is ended, so that
  // a character iconv holds back (CP1255 and CP1258 wait for a combining
  // mark after a base letter) comes out too.
  bool Convert(const std::string& input, std::string* output) {
    iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
    char buffer[16];
    char* in = const_cast<char*>(input.data());
    size_t in_left = input.size();
    char* out = buffer;
    size_t out_left = sizeof buffer;
    const bool whole =
        iconv(descriptor_, &in, &in_left, &out, &out_left) !=
            static_cast<size_t>(-1) &&
        iconv(descriptor_, nullptr, nullptr, &out, &out_left) !=
            static_cast<size_t>(-1);
    output->assign(buffer, static_cast<size_t>(out - buffer));
    return whole && in_left == 0;
  }

 private:
  iconv_t descriptor_;
};

// The oracle needs the host's iconv modules: a cross build's C library has
// none under the emulator.
bool HasIconvModules() {
  return Oracle("UTF-16LE", "CP1252").is_open();
}
constexpr char kNoOracle[] =
    "no oracle: the host's C library has no iconv code-page modules here";

std::string Utf16Le(char16_t unit) {
  return {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
}

TEST(CodePageTableTest, EveryByteDecodesAsIconvDecodesIt) {
  if (!HasIconvModules()) GTEST_SKIP() << kNoOracle;
  for (const SingleByteCodePage& page : kSingleByteCodePages) {
    const std::string name = IconvName(page.code_page);
    Oracle oracle("UTF-16LE", name);
    ASSERT_TRUE(oracle.is_open()) << name;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      std::string units;
      const bool known =
          oracle.Convert(std::string(1, static_cast<char>(byte)), &units);
      const char16_t unit = page.upper_half[byte - 0x80];
      if (unit == kNone) {
        EXPECT_FALSE(known) << name << " byte " << byte;
      } else {
        EXPECT_TRUE(known && units == Utf16Le(unit))
            << name << " byte " << byte;
      }
    }
  }
}

// A combining mark of the two code pages whose iconv decomposes: Latin
// diacritics (CP1258) and Hebrew points (CP1255).
bool IsCombiningMark(char16_t unit) {
  return (unit >= 0x0300 && unit <= 0x036F) ||
         (unit >= 0x0591 && unit <= 0x05C7);
}

bool TableHolds(const SingleByteCodePage& page, char16_t unit) {
  if (unit < 0x80) return true;
  for (const char16_t held : page.upper_half) {
    if (held == unit) return true;
  }
  return false;
}

// The one documented difference: for a character the code page lacks,
// glibc's CP1255 and CP1258 write its canonical decomposition where the code
// page holds that: a precomposed letter as its base letter and combining
// marks (U+00C3 as "A" and the byte of U+0303, U+FB2C as three bytes), a
// tone mark as the mark it is equivalent to (U+0341 as the byte of U+0301).
// A table of one byte a character holds none of them: the conversion here
// gives "?", as for any character the code page lacks.
bool IsDecomposition(const SingleByteCodePage& page, const std::string& bytes) {
  const uint8_t last = static_cast<uint8_t>(bytes.back());
  return (page.code_page == 1255 || page.code_page == 1258) && last >= 0x80 &&
         IsCombiningMark(page.upper_half[last - 0x80]);
}

TEST(CodePageTableTest, EveryBmpCharacterEncodesAsIconvEncodesIt) {
  if (!HasIconvModules()) GTEST_SKIP() << kNoOracle;
  for (const SingleByteCodePage& page : kSingleByteCodePages) {
    const std::string name = IconvName(page.code_page);
    Oracle oracle(name, "UTF-16LE");
    ASSERT_TRUE(oracle.is_open()) << name;
    int failures = 0;
    for (uint32_t code = 0; code <= 0xFFFF && failures < 10; ++code) {
      const char16_t unit = static_cast<char16_t>(code);
      uint8_t byte = 0;
      ASSERT_EQ(WideToCodePage(page.code_page, &unit, 1, &byte, 1), 1u);
      std::string bytes;
      // A refused character (a lone surrogate among them) is "?".
      if (!oracle.Convert(Utf16Le(unit), &bytes)) {
        bytes.assign(1, '?');
      } else if (!TableHolds(page, unit) && IsDecomposition(page, bytes)) {
        bytes.assign(1, '?');
      }
      if (bytes != std::string(1, static_cast<char>(byte))) {
        ADD_FAILURE() << name << " U+" << std::hex << code << ": byte "
                      << static_cast<int>(byte) << ", iconv "
                      << ::testing::PrintToString(bytes);
        ++failures;
      }
    }
  }
}

}  // namespace
}  // namespace nejvetsi::platform
