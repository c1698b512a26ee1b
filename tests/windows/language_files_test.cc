// The Windows backend's look-ups for language files: loading resource files
// as data, the program's own path, the user's language, and the settings in
// the registry (made and removed here with reg.exe, in keys and values no
// real program uses).
#include "platform/language_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/keyboard.h"

namespace nejvetsi::platform {
namespace {

std::wstring Widen(const std::string& text) {
  return std::wstring(text.begin(), text.end());
}

std::string ResourceDll(const std::string& name) {
  return std::string(NEJVETSI_TEST_RESOURCE_DIR) + "\\" + name + ".dll";
}

std::optional<std::u16string> Find(const LanguageFile& file, uint16_t id) {
  std::u16string_view text;
  if (!file.FindString(id, &text)) return std::nullopt;
  return std::u16string(text);
}

TEST(LanguageFileTest, LoadsAResourceDllAndFindsItsStrings) {
  const auto file = LanguageFile::Load(Widen(ResourceDll("czech")).c_str());
  ASSERT_TRUE(file);
  EXPECT_EQ(Find(*file, 65527), u"Neplatný číselný vstup");
  EXPECT_EQ(Find(*file, 65510), u"Výjimka %s v modulu %s na %p.\r\n%s%s\r\n");
  EXPECT_EQ(Find(*file, 16), u"Žluťoučký kůň úpěl ďábelské ódy \U0001F600");
  // Left out of the file: the program's own text is to be used.
  EXPECT_EQ(Find(*file, 65533), std::nullopt);
  EXPECT_EQ(Find(*file, 1), std::nullopt);
}

TEST(LanguageFileTest, DoesNotLoadWhatIsNoResourceFile) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "nejvetsi-language-files";
  std::filesystem::create_directories(folder);
  const std::filesystem::path text = folder / "app.ENU";
  std::ofstream(text, std::ios::binary) << "65527 Vstup\n";
  EXPECT_FALSE(LanguageFile::Load(text.c_str()));
  EXPECT_FALSE(LanguageFile::Load((folder / "missing.ENU").c_str()));
  EXPECT_FALSE(LanguageFile::Load(folder.c_str()));
  EXPECT_FALSE(LanguageFile::Load(L""));
  std::filesystem::remove_all(folder);
}

TEST(ProgramPathTest, IsThisProgramsFullPath) {
  const std::wstring path(ProgramPathInPlace());
  ASSERT_GT(path.size(), 3u);
  EXPECT_EQ(path.substr(1, 2), L":\\") << "a full path with its drive";
  const std::wstring name = L"\\win32_language_files_test.exe";
  ASSERT_GE(path.size(), name.size());
  EXPECT_EQ(path.substr(path.size() - name.size()), name);
}

// The .exe is replaced; a name without an extension has no language file,
// and a dot in a folder never counts.
TEST(LanguageFilePathTest, ReplacesTheProgramsExtension) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"C:\\Programs\\nejvetsi.exe", L"C:\\Programs\\nejvetsi.CSY"},
      {L"C:\\a.b\\nejvetsi.v2.exe", L"C:\\a.b\\nejvetsi.v2.CSY"},
      {L"C:\\a.b\\nejvetsi", L""},
      {L"C:nejvetsi", L""},
      {L"C:\\dir\\", L""},
      {L"", L""},
  };
  for (const auto& [program, file] : cases) {
    EXPECT_EQ(LanguageFilePathInPlace(program, "CSY"), file);
  }
}

// Under wine in the C locale, and on an English Windows, the user's language
// is English (United States).
TEST(LanguageAbbreviationTest, IsTheThreeLetterAbbreviation) {
  EXPECT_EQ(LanguageAbbreviation(), "ENU");
}

// Each build reads its natural registry view, the 64-bit one the 64-bit
// program's, so reg writes that view, whichever reg.exe the shell starts.
void Reg(const std::string& arguments) {
  const char* const view = sizeof(void*) == 8 ? " /reg:64" : " /reg:32";
  const std::string command = "reg " + arguments + view + " >NUL 2>NUL";
  std::system(command.c_str());
}

constexpr char kLocales[] = "Software\\Nejvetsi\\Locales";

class LanguageSuffixSettingTest : public ::testing::Test {
 protected:
  // A program path of the test's own, so no real program's setting is
  // touched.
  const std::string program_ = "C:\\nejvetsi-test\\suffix-setting.exe";

  void Set(const std::string& root, const std::string& type,
           const std::string& data) {
    Reg("add " + root + "\\" + kLocales + " /v " + program_ + " /t " + type +
        " /d " + data + " /f");
  }
  void TearDown() override {
    for (const char* root : {"HKCU", "HKLM"}) {
      Reg(std::string("delete ") + root + "\\" + kLocales + " /v " + program_ +
          " /f");
    }
  }
  std::string Setting() {
    return LanguageSuffixSetting(Widen(program_).c_str());
  }
};

TEST_F(LanguageSuffixSettingTest, UserSettingThenMachineSetting) {
  EXPECT_EQ(Setting(), "");
  Set("HKLM", "REG_SZ", "SKY");
  EXPECT_EQ(Setting(), "SKY");
  Set("HKCU", "REG_SZ", "cs1");
  EXPECT_EQ(Setting(), "cs1");
  // An unusable user setting counts as none.
  Set("HKCU", "REG_SZ", "ABCDE");
  EXPECT_EQ(Setting(), "SKY");
  EXPECT_EQ(
      LanguageSuffixSetting(Widen("C:\\nejvetsi-test\\other.exe").c_str()), "");
}

TEST_F(LanguageSuffixSettingTest, AcceptsOnlyOneToFourLettersOrDigits) {
  const std::pair<const char*, const char*> cases[] = {
      {"CSY", "CSY"}, {"ab12", "ab12"}, {"9", "9"}, {"ABCDE", ""},
      {"..\\x", ""},  {"a.b", ""},      {"C:", ""}, {"ABCDEFGHIJKL", ""},
  };
  for (const auto& [data, setting] : cases) {
    Set("HKCU", "REG_SZ", data);
    EXPECT_EQ(Setting(), setting) << data;
  }
  // Only a string is a setting.
  Set("HKCU", "REG_DWORD", "7");
  EXPECT_EQ(Setting(), "");
}

class FpuMaskValueTest : public ::testing::Test {
 protected:
  static constexpr char kKey[] = "HKLM\\Software\\Nejvetsi\\Runtime";
  void SetUp() override {
    if (ReadFpuMaskValue()) GTEST_SKIP() << "the machine has the setting";
  }
  void TearDown() override {
    Reg(std::string("delete ") + kKey + " /v FPUMaskValue /f");
  }
  void Set(const std::string& type, const std::string& data) {
    Reg(std::string("add ") + kKey + " /v FPUMaskValue /t " + type + " /d " +
        data + " /f");
  }
};

TEST_F(FpuMaskValueTest, ReadsUpToFourBytes) {
  EXPECT_EQ(ReadFpuMaskValue(), std::nullopt);
  Set("REG_DWORD", "0x3F");
  EXPECT_EQ(ReadFpuMaskValue(), 0x3Fu);
  Set("REG_BINARY", "2A01");
  EXPECT_EQ(ReadFpuMaskValue(), 0x012Au);
  // More than four bytes is no setting.
  Set("REG_BINARY", "0102030405");
  EXPECT_EQ(ReadFpuMaskValue(), std::nullopt);
}

}  // namespace
}  // namespace nejvetsi::platform
