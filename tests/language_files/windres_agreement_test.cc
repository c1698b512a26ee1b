// make_language_file against the resource compiler and linker that
// translators use: from the same script, windres and ld's DLL and ours hold
// the same string for every id, as the string-table reader sees them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "make_language_file/resource_dll.h"
#include "make_language_file/resource_script.h"
#include "platform/pe/pe_string_table.h"

namespace nejvetsi::language_file {
namespace {

// Binary mode keeps the bytes as they are; text mode on Windows would change line ends and damage
// a DLL. A file that cannot be opened is reported as a failure and reads as empty.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(WindresAgreementTest, EveryIdHoldsTheSameString) {
  if (std::string(NEJVETSI_TEST_DLL_DIR).empty()) {
    GTEST_SKIP()
        << "no i686-w64-mingw32-windres and -ld: nothing to agree with";
  }
  const std::string scripts = NEJVETSI_TEST_SCRIPT_DIR;
  const std::string dlls = NEJVETSI_TEST_DLL_DIR;
  const struct {
    std::string script;
    std::string windres_dll;
  } kScripts[] = {
      {NEJVETSI_SHIPPED_CZECH_SCRIPT, NEJVETSI_SHIPPED_CZECH_WINDRES_DLL},
      {scripts + "/czech.rc", dlls + "/czech.dll"},
      {scripts + "/english.rc", dlls + "/english.dll"},
      {scripts + "/two_languages.rc", dlls + "/two_languages.dll"},
      {scripts + "/two_letter.rc", dlls + "/two_letter.dll"},
      {scripts + "/setting.rc", dlls + "/setting.dll"},
  };
  for (const auto& [script, windres_dll] : kScripts) {
    const ParseResult parsed = ParseResourceScript(ReadFile(script));
    ASSERT_EQ(parsed.error, "") << script;
    const std::vector<uint8_t> ours = WriteResourceDll(parsed.tables);
    const std::string theirs_file = ReadFile(windres_dll);
    const std::vector<uint8_t> theirs(theirs_file.begin(), theirs_file.end());
    auto our_table = platform::pe::PeStringTable::Parse(ours);
    auto their_table = platform::pe::PeStringTable::Parse(theirs);
    ASSERT_TRUE(our_table) << script;
    ASSERT_TRUE(their_table) << windres_dll;
    int differences = 0;
    for (uint32_t id = 0; id <= 0xFFFF && differences < 5; ++id) {
      std::u16string_view our_text = u"<none>", their_text = u"<none>";
      our_table->Find(static_cast<uint16_t>(id), &our_text);
      their_table->Find(static_cast<uint16_t>(id), &their_text);
      if (our_text != their_text) ++differences;
      EXPECT_EQ(our_text, their_text) << script << ", id " << id;
    }
  }
}

}  // namespace
}  // namespace nejvetsi::language_file
