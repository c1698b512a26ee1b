#include "platform/language_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/posix/locale_abbreviation.h"
#include "resources/pe_image_builder.h"
#include "resources/temp_folder.h"
#include "support/emulator.h"

namespace nejvetsi::platform {
namespace {

using test_support::TempFolder;

// Sets environment variables for one test and puts the old values back.
class ScopedEnvironment {
 public:
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  void Set(const std::string& name, const char* value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] =
          old ? std::optional<std::string>(old) : std::optional<std::string>();
    }
    if (value) {
      setenv(name.c_str(), value, 1);
    } else {
      unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(LanguageAbbreviationTest, MapsLocaleNamesAsWindowsWould) {
  const std::pair<const char*, const char*> cases[] = {
      {"cs_CZ.UTF-8", "CSY"},
      {"cs_CZ", "CSY"},
      {"de_AT@euro", "DEA"},
      {"de_AT.ISO-8859-15@euro", "DEA"},
      {"zh_TW.Big5", "CHT"},
      {"nb_NO.UTF-8", "NOR"},
      {"en_US.UTF-8", "ENU"},
      {"en_GB", "ENG"},
      // The C and POSIX locales count as en_US.
      {"C", "ENU"},
      {"POSIX", "ENU"},
      {"C.UTF-8", "ENU"},
      {"C.utf8", "ENU"},
      // Not in the table: the two-letter language code alone.
      {"cs_SK.UTF-8", "CS"},
      {"eo", "EO"},
      {"eo.UTF-8", "EO"},
      {"es_419.UTF-8", "ES"},
      // Case differs from the usual form, and a three-letter code has no
      // two-letter one to fall back on.
      {"CS_cz.UTF-8", "CSY"},
      {"fil_PH.UTF-8", ""},
      // Not a locale name at all.
      {"", ""},
      {"c", ""},
      {"../x", ""},
      {"/usr/lib/locale/cs_CZ", ""},
      {"c\xC3\xA9_CZ", ""},
  };
  for (const auto& [locale, abbreviation] : cases) {
    EXPECT_EQ(posix::AbbreviationOfLocale(locale), abbreviation) << locale;
  }
}

// Names that only begin like the three never count: LANGUAGE is GNU's own
// list of languages, which setlocale does not read either.
TEST(LanguageAbbreviationTest, ReadsOnlyTheThreeVariables) {
  ScopedEnvironment environment;
  environment.Set("LC_ALL", nullptr);
  environment.Set("LC_MESSAGES", nullptr);
  environment.Set("LANG", nullptr);
  environment.Set("LANGUAGE", "de_DE.UTF-8");
  environment.Set("LC_ALLX", "fr_FR.UTF-8");
  environment.Set("LC_MESSAGE", "sk_SK.UTF-8");
  environment.Set("LC_MESSAGESX", "pl_PL.UTF-8");
  environment.Set("LC_CTYPE", "cs_CZ.UTF-8");
  EXPECT_EQ(LanguageAbbreviation(), "ENU");
  environment.Set("LANG", "cs_CZ.UTF-8");
  EXPECT_EQ(LanguageAbbreviation(), "CSY");
}

TEST(LanguageAbbreviationTest, TakesTheMessagesLocaleByPosixPrecedence) {
  ScopedEnvironment environment;
  struct Case {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    const char* abbreviation;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, "ENU"},
      {nullptr, nullptr, "cs_CZ.UTF-8", "CSY"},
      {nullptr, "de_DE.UTF-8", "cs_CZ.UTF-8", "DEU"},
      {"fr_FR.UTF-8", "de_DE.UTF-8", "cs_CZ.UTF-8", "FRA"},
      // An empty variable counts as not set.
      {"", "", "sk_SK.UTF-8", "SKY"},
      {"", "", "", "ENU"},
  };
  for (const Case& c : cases) {
    environment.Set("LC_ALL", c.lc_all);
    environment.Set("LC_MESSAGES", c.lc_messages);
    environment.Set("LANG", c.lang);
    EXPECT_EQ(LanguageAbbreviation(), c.abbreviation)
        << (c.lc_all ? c.lc_all : "-") << " "
        << (c.lc_messages ? c.lc_messages : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

TEST(LanguageSuffixTest, AcceptsOneToFourAsciiLettersOrDigits) {
  for (const char* good : {"C", "CSY", "cs", "T1", "ab12", "9"}) {
    EXPECT_TRUE(IsLanguageSuffix(good)) << good;
  }
  for (const char* bad : {"", "ABCDE", "../x", ".", "/", "a/b", "a b", "a.b",
                          "\xC3\xA9", "a\\b", "CS\n"}) {
    EXPECT_FALSE(IsLanguageSuffix(bad)) << bad;
  }
}

class LanguageSuffixSettingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::filesystem::exists("/etc/nejvetsi/locale")) {
      GTEST_SKIP() << "/etc/nejvetsi/locale exists on this machine";
    }
    environment_.Set("XDG_CONFIG_HOME", (folder_.path() / "config").c_str());
    environment_.Set("HOME", (folder_.path() / "home").c_str());
  }
  std::string SettingWith(std::string_view contents) {
    folder_.Write("config/nejvetsi/locale", contents);
    return LanguageSuffixSetting("/opt/app/nejvetsi.bin");
  }

  TempFolder folder_;
  ScopedEnvironment environment_;
};

TEST_F(LanguageSuffixSettingTest, ReadsTheFirstLineWhenItIsASuffix) {
  const std::pair<const char*, const char*> cases[] = {
      {"CSY\n", "CSY"},
      {"CSY", "CSY"},
      {"ab12\r\n", "ab12"},
      {"T1\nsecond line\n", "T1"},
      {"ABCD\r\nrest", "ABCD"},
      // Anything else is no setting at all.
      {"", ""},
      {"\n", ""},
      {"ABCDE\n", ""},
      {"ABCDEFGHIJKLMNOP", ""},
      {"../x\n", ""},
      {"/etc\n", ""},
      {" CSY\n", ""},
      {"CSY \n", ""},
      {"CS\rY\n", ""},
  };
  for (const auto& [contents, setting] : cases) {
    EXPECT_EQ(SettingWith(contents), setting) << '"' << contents << '"';
  }
  EXPECT_EQ(SettingWith(std::string_view("CS\0\n", 4)), "");
}

TEST_F(LanguageSuffixSettingTest, FindsTheUsersFolderByTheXdgRule) {
  folder_.Write("home/.config/nejvetsi/locale", "HOM\n");
  folder_.Write("config/nejvetsi/locale", "XDG\n");
  EXPECT_EQ(LanguageSuffixSetting(""), "XDG");
  // XDG_CONFIG_HOME takes ~/.config's place wholly, when it is set and
  // absolute.
  std::filesystem::remove(folder_.path() / "config/nejvetsi/locale");
  EXPECT_EQ(LanguageSuffixSetting(""), "");
  environment_.Set("XDG_CONFIG_HOME", "config");
  EXPECT_EQ(LanguageSuffixSetting(""), "HOM");
  environment_.Set("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(LanguageSuffixSetting(""), "HOM");
  environment_.Set("HOME", nullptr);
  EXPECT_EQ(LanguageSuffixSetting(""), "");
}

// The setting's path is put together in a small buffer when it fits: paths
// just short of it, just filling it and far beyond it all find the file.
TEST_F(LanguageSuffixSettingTest, FindsTheFileWhateverTheFoldersLength) {
  constexpr std::string_view kFile = "/nejvetsi/locale";
  const std::string root = folder_.path().string();
  for (const size_t total : {127, 128, 129, 600}) {
    // XDG_CONFIG_HOME is root + "/config" and folders of 'd' (at most 100
    // characters each, as a name may not be longer than 255).
    const size_t wanted = total - kFile.size();
    std::string config = root + "/config";
    ASSERT_LT(config.size() + 1, wanted);
    while (wanted - config.size() > 101) config.append(1, '/').append(100, 'd');
    const size_t last = wanted - config.size() - 1;
    config.append(1, '/').append(last, 'd');
    std::filesystem::create_directories(config + "/nejvetsi");
    std::ofstream(config + "/nejvetsi/locale") << "LNG\n";
    environment_.Set("XDG_CONFIG_HOME", config.c_str());
    ASSERT_EQ(config.size() + kFile.size(), total);
    EXPECT_EQ(LanguageSuffixSetting(""), "LNG") << total;
  }
}

TEST_F(LanguageSuffixSettingTest, IgnoresWhatIsNoRegularFile) {
  std::filesystem::create_directories(folder_.path() /
                                      "config/nejvetsi/locale");
  EXPECT_EQ(LanguageSuffixSetting(""), "");
  std::filesystem::remove(folder_.path() / "config/nejvetsi/locale");
  // A FIFO with no writer would block a plain open for ever.
  ASSERT_EQ(mkfifo((folder_.path() / "config/nejvetsi/locale").c_str(), 0600),
            0);
  EXPECT_EQ(LanguageSuffixSetting(""), "");
}

std::optional<std::u16string> Find(const LanguageFile& file, uint16_t id) {
  std::u16string_view text;
  if (!file.FindString(id, &text)) return std::nullopt;
  return std::u16string(text);
}

TEST(LanguageFileTest, LoadsAResourceFileAndFindsItsStrings) {
  TempFolder folder;
  auto image = test_support::BuildPeImage({{65527, u"Neplatný číselný vstup"}});
  std::string path = folder.Write("app.CSY", image.Contents());
  auto file = LanguageFile::Load(path.c_str());
  ASSERT_TRUE(file);
  EXPECT_EQ(Find(*file, 65527), u"Neplatný číselný vstup");
  EXPECT_EQ(Find(*file, 65526), std::nullopt);
  EXPECT_EQ(Find(*file, 1), std::nullopt);
}

TEST(LanguageFileTest, DoesNotLoadWhatIsNoResourceFile) {
  TempFolder folder;
  auto image = test_support::BuildPeImage({{65527, u"vstup"}});
  const std::string whole(image.Contents());
  EXPECT_FALSE(LanguageFile::Load(folder.Write("empty", "").c_str()));
  EXPECT_FALSE(
      LanguageFile::Load(folder.Write("text", "65527 Vstup\n").c_str()));
  EXPECT_FALSE(
      LanguageFile::Load(folder.Write("cut", whole.substr(0, 300)).c_str()));
  EXPECT_FALSE(LanguageFile::Load((folder.path() / "missing").c_str()));
  EXPECT_FALSE(LanguageFile::Load(folder.path().c_str()));  // a folder
  EXPECT_FALSE(LanguageFile::Load("/dev/zero"));
  std::string fifo = (folder.path() / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(LanguageFile::Load(fifo.c_str()));
}

// Only the parts a look-up needs are read, so a file's size does not matter:
// a resource file padded to 4 GB loads, and a file of that size that is no
// resource file is passed over at once (the files are sparse: they take no
// room on the disk).
TEST(LanguageFileTest, ReadsOnlyThePartsItNeedsWhateverTheSize) {
  TempFolder folder;
  auto image = test_support::BuildPeImage({{65527, u"vstup"}});
  const std::string large = folder.Write("large", image.Contents());
  const std::string junk = folder.Write("junk", "MZ junk");
  for (const std::string& path : {large, junk}) {
    if (truncate(path.c_str(), off_t{1} << 32) != 0) {
      GTEST_SKIP() << "no 4 GB file here: " << std::strerror(errno);
    }
  }
  auto file = LanguageFile::Load(large.c_str());
  ASSERT_TRUE(file);
  EXPECT_EQ(Find(*file, 65527), u"vstup");
  EXPECT_FALSE(LanguageFile::Load(junk.c_str()));
}

TEST(LanguageFileTest, KeepsNoFileOpen) {
  TempFolder folder;
  auto image = test_support::BuildPeImage({{1, u"one"}});
  std::string path = folder.Write("app.ENU", image.Contents());
  auto count_open = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                         std::filesystem::directory_iterator());
  };
  auto before = count_open();
  auto file = LanguageFile::Load(path.c_str());
  ASSERT_TRUE(file);
  EXPECT_FALSE(LanguageFile::Load(folder.Write("bad", "bad").c_str()));
  EXPECT_EQ(count_open(), before);
}

// A name without an extension, as Linux programs are named, gets the
// language's added; an extension is replaced; a dot in a folder, or one that
// starts the name (a hidden file), is no extension. A backslash is part of a
// name on POSIX.
TEST(LanguageFilePathTest, AddsOrReplacesTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/nejvetsi", "/usr/bin/nejvetsi.CSY"},
      {"/opt/nejvetsi.bin", "/opt/nejvetsi.CSY"},
      {"/opt/nejvetsi.v2.bin", "/opt/nejvetsi.v2.CSY"},
      {"/opt/app.d/nejvetsi", "/opt/app.d/nejvetsi.CSY"},
      {"/home/u/.nejvetsi", "/home/u/.nejvetsi.CSY"},
      {"/home/u/..nejvetsi", "/home/u/..CSY"},
      {"./nejvetsi", "./nejvetsi.CSY"},
      {"nejvetsi", "nejvetsi.CSY"},
      {"/opt/a.b\\nejvetsi", "/opt/a.CSY"},
      {"/opt/dir/", ""},
      {"", ""},
  };
  for (const auto& [program, file] : cases) {
    // In static storage, ending in a zero for the open.
    const PathView in_place = LanguageFilePathInPlace(program, "CSY");
    EXPECT_EQ(in_place, file) << program;
    if (!in_place.empty()) {
      EXPECT_EQ(in_place.data()[in_place.size()], '\0');
    }
  }
  // Only a language suffix leads to a path there.
  EXPECT_EQ(LanguageFilePathInPlace("/opt/nejvetsi", "ABCDE"), PathView());
  EXPECT_EQ(LanguageFilePathInPlace("/opt/nejvetsi", "../x"), PathView());
}

// The next candidate replaces the last one's extension, whatever the lengths
// of the two, and only a path just made has one.
TEST(LanguageFilePathTest, NextCandidateReplacesTheExtensionOnly) {
  EXPECT_EQ(LanguageFilePathInPlace("/opt/app.d/nejvetsi.bin", "ENU"),
            "/opt/app.d/nejvetsi.ENU");
  EXPECT_EQ(OtherLanguageFilePathInPlace("EN"), "/opt/app.d/nejvetsi.EN");
  const PathView longer = OtherLanguageFilePathInPlace("CSYX");
  EXPECT_EQ(longer, "/opt/app.d/nejvetsi.CSYX");
  EXPECT_EQ(longer.data()[longer.size()], '\0');
  EXPECT_EQ(OtherLanguageFilePathInPlace("../x"), PathView());
  EXPECT_EQ(OtherLanguageFilePathInPlace("C"), "/opt/app.d/nejvetsi.C");
  EXPECT_EQ(LanguageFilePathInPlace("/opt/dir/", "ENU"), PathView());
  EXPECT_EQ(OtherLanguageFilePathInPlace("EN"), PathView());
}

// The second place is ../share/nejvetsi/ from the program's own folder,
// left to the system to resolve, whatever the folder's form; the next
// candidate's is the same with its extension.
TEST(LanguageFilePathTest, SharedPlaceIsShareBesideTheProgramsFolder) {
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/nejvetsi", "/usr/bin/../share/nejvetsi/nejvetsi.CSY"},
      {"/opt/a.d/bin/nejvetsi.bin",
       "/opt/a.d/bin/../share/nejvetsi/nejvetsi.CSY"},
      {"/nejvetsi", "/../share/nejvetsi/nejvetsi.CSY"},
      {"./nejvetsi", "./../share/nejvetsi/nejvetsi.CSY"},
      {"nejvetsi", "../share/nejvetsi/nejvetsi.CSY"},
      {"/usr/bin/", ""},
      {"", ""},
  };
  for (const auto& [program, shared] : cases) {
    LanguageFilePathInPlace(program, "CSY");
    const PathView in_place = SharedLanguageFilePathInPlace();
    EXPECT_EQ(in_place, shared) << program;
    if (!in_place.empty()) {
      EXPECT_EQ(in_place.data()[in_place.size()], '\0');
    }
  }
  LanguageFilePathInPlace("/usr/bin/nejvetsi", "CSYX");
  EXPECT_EQ(SharedLanguageFilePathInPlace(),
            "/usr/bin/../share/nejvetsi/nejvetsi.CSYX");
  OtherLanguageFilePathInPlace("C");
  const PathView shorter = SharedLanguageFilePathInPlace();
  EXPECT_EQ(shorter, "/usr/bin/../share/nejvetsi/nejvetsi.C");
  EXPECT_EQ(shorter.data()[shorter.size()], '\0');
  // A new program path makes the whole path again.
  LanguageFilePathInPlace("/opt/x/y.bin", "EN");
  EXPECT_EQ(SharedLanguageFilePathInPlace(), "/opt/x/../share/nejvetsi/y.EN");
  // The longest program path still has its shared form.
  // (Each string made in place: GCC 12 warns falsely on chains of + here.)
  std::string longest(kLongestProgramPath, 'd');
  longest[0] = '/';
  ASSERT_FALSE(LanguageFilePathInPlace(longest, "CSYX").empty());
  std::string shared = "/../share/nejvetsi/";
  shared.append(longest, 1).append(".CSYX");
  EXPECT_EQ(SharedLanguageFilePathInPlace(), shared);
}

TEST(ProgramPathTest, IsThisProgramsFile) {
  if (test_support::UnderEmulator()) {
    GTEST_SKIP() << "under an emulator /proc/self/exe is the emulator";
  }
  const std::string path(ProgramPathInPlace());
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  EXPECT_TRUE(std::filesystem::equivalent(path, "/proc/self/exe"));
}

}  // namespace
}  // namespace nejvetsi::platform
