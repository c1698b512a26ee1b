#include "make_language_file/resource_script.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace nejvetsi::language_file {
namespace {

// Without this line a script with text beyond ASCII is refused, as the first refusal case below
// shows.
constexpr char kUtf8[] = "#pragma code_page(65001)\n";

// A script in UTF-8 made of these parts. Appended in place: GCC 12 warns
// falsely (-Warray-bounds) on a chain of + that starts from a short string,
// from -O2 on.
std::string Utf8Script(std::initializer_list<std::string_view> parts) {
  std::string script = kUtf8;
  for (std::string_view part : parts) script += part;
  return script;
}

// The one string of a script that holds one, in the neutral language.
std::u16string OnlyString(const std::string& body) {
  const ParseResult result = ParseResourceScript(
      Utf8Script({"STRINGTABLE\nBEGIN\n  7 ", body, "\nEND\n"}));
  EXPECT_EQ(result.error, "") << body;
  if (result.tables.size() != 1 || result.tables.begin()->second.size() != 1) {
    return u"<not one string>";
  }
  return result.tables.begin()->second.begin()->second;
}

TEST(ResourceScriptTest, StringsMeanWhatTheResourceCompilersMakeOfThem) {
  const struct {
    const char* body;
    std::u16string text;
  } kCases[] = {
      {R"("plain")", u"plain"},
      {R"("Neplatný číselný vstup")", u"Neplatný číselný vstup"},
      {R"("\U0001F600 😀")", u"<not one string>"},  // no \U in scripts
      {R"(L"😀")", u"\U0001F600"},
      {R"("a ""quoted"" word")", u"a \"quoted\" word"},
      {R"("at %p.\r\n%s%s\r\n")", u"at %p.\r\n%s%s\r\n"},
      {R"("\t\\\"\a\b\f\v\?\'")", u"\t\\\"\a\b\f\v?'"},
      {R"("\101\0617")", u"A17"},
      {R"("\x41\x4a7")", u"AJ7"},
      {R"("\xc3\xa9")", u"é"},  // bytes of the script's UTF-8
      {R"(L"\x010d\x41")", u"čA"},
      {R"(L"\x10d!")", u"č!"},
      {R"("two " "parts")", u"two parts"},
      {R"("" L"mixed")", u"mixed"},
  };
  for (const auto& c : kCases) {
    if (c.text == u"<not one string>") {
      EXPECT_NE(ParseResourceScript(
                    Utf8Script({"STRINGTABLE {\n 7 ", c.body, "\n}\n"}))
                    .error,
                "")
          << c.body;
      continue;
    }
    EXPECT_EQ(OnlyString(c.body), c.text) << c.body;
  }
}

TEST(ResourceScriptTest, ReadsTheFormsOfIdsTablesAndLanguages) {
  const ParseResult result = ParseResourceScript(
      "\xEF\xBB\xBF// a comment\n"
      "/* a comment\n over lines */ #pragma code_page( 65001 )\n"
      "LANGUAGE 0x05, 0x01\n"
      "STRINGTABLE DISCARDABLE\n"
      "BEGIN\n"
      "  65527, \"Neplatný\"  // after an entry\n"
      "  0xFFF0 \"hex\"\n"
      "  16L \"suffix\"\n"
      "END\n"
      "stringtable language 9, 1 { 65527 \"Invalid\" }\n"
      "LANGUAGE 0, 0\n"
      "STRINGTABLE\n{\n 1 \"neutral\"\n}\n");
  ASSERT_EQ(result.error, "");
  // A language id is the primary language plus the sublanguage shifted left by 10 bits: 5 and 1
  // give 0x405, 9 and 1 give 0x409.
  const StringTables expected = {
      {0x405, {{65527, u"Neplatný"}, {0xFFF0, u"hex"}, {16, u"suffix"}}},
      {0x409, {{65527, u"Invalid"}}},
      {0x000, {{1, u"neutral"}}},
  };
  EXPECT_EQ(result.tables, expected);
}

TEST(ResourceScriptTest, RefusesWhatItDoesNotUnderstandWithTheLine) {
  // The bytes ED A0 80 would decode to the surrogate U+D800, which UTF-8 does not allow. 0x400
  // needs eleven bits, one more than the primary language has.
  const struct {
    std::string script;
    std::string error_start;
  } kCases[] = {
      {"STRINGTABLE\nBEGIN\n 1 \"Neplatný\"\nEND\n", "3: text beyond ASCII"},
      {"#pragma code_page(1250)\n", "1: code page 1250"},
      {"#include <windows.h>\n", "1: \"#include <windows.h>\""},
      {"\n1 ICON \"a.ico\"\n", "2: a statement expected"},
      {"MENU\n", "1: \"MENU\" is not understood"},
      {"STRINGTABLE\nBEGIN\n 1 \"open\nEND\n", "3: string not closed"},
      {"STRINGTABLE\nBEGIN\n 1 \"a\"\n", "4: END expected"},
      {"STRINGTABLE\nBEGIN\n 65536 \"a\"\nEND\n", "3: string id 65536"},
      {"STRINGTABLE\nBEGIN\n IDS_A \"a\"\nEND\n", "3: \"IDS_A\": a string id"},
      {"STRINGTABLE\nBEGIN\n 1\nEND\n", "3: a string expected after id 1"},
      {"STRINGTABLE\nBEGIN\n 1 \"a\"\n\n 1 \"b\"\nEND\n", "5: string id 1 is"},
      {"STRINGTABLE\nBEGIN\n 1 \"\\q\"\nEND\n", "3: unknown escape"},
      {"STRINGTABLE\nBEGIN\n 1 \"\\x\"\nEND\n", "3: a hexadecimal digit"},
      {"#pragma code_page(65001)\nSTRINGTABLE {\n 1 \"\xC3\"\n}\n",
       "3: the text is not UTF-8"},
      {"#pragma code_page(65001)\nSTRINGTABLE {\n 1 \"\xED\xA0\x80\"\n}\n",
       "3: the text is not UTF-8"},  // a surrogate
      {"LANGUAGE 0x400, 1\n", "1: LANGUAGE: the primary"},
      {"LANGUAGE 5\n", "1: LANGUAGE takes"},
      {"/* open\n", "1: comment not closed"},
      {"STRINGTABLE\n 1 \"a\"\n", "2: BEGIN expected"},
  };
  for (const auto& c : kCases) {
    const ParseResult result = ParseResourceScript(c.script);
    // Just the start is compared, so the rest of a message can change freely. substr shortens
    // itself if the error is shorter, so a missing error shows as a mismatch.
    EXPECT_EQ(result.error.substr(0, c.error_start.size()), c.error_start)
        << c.script << "\ngave: " << result.error;
    // Holds even when good entries came first, as in the case of the repeated id 1.
    EXPECT_TRUE(result.tables.empty()) << c.script;
  }
}

}  // namespace
}  // namespace nejvetsi::language_file
