// The resource module end to end: a program copied under a name of our
// choosing, language files beside it, and the environment that picks among
// them. The program is a real process because the module looks its file up
// once, from the running program's own path.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "resources/temp_folder.h"
#include "support/emulator.h"
#include "support/posix_pipe.h"

namespace nejvetsi::runtime {
namespace {

namespace fs = std::filesystem;

// Runs program with exactly these arguments and environment (and the
// sanitizers' options, so that a sanitizer build behaves the same) and
// returns what it wrote on standard output.
std::string RunProgram(const fs::path& program,
                       const std::vector<std::string>& args,
                       std::vector<std::string> environment) {
  for (const char* passed : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(passed)) {
      environment.push_back(std::string(passed) + "=" + value);
    }
  }
  std::vector<std::string> argv_strings = test_support::EmulatorWords();
  argv_strings.push_back(program.string());
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv, envp;
  for (std::string& s : argv_strings) argv.push_back(s.data());
  for (std::string& s : environment) envp.push_back(s.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);

  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return "<pipe failed>";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  pid_t pid;
  int spawned =
      posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  std::string out;
  if (spawned == 0) {
    out = test_support::ReadToEnd(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += "<failed>";
  } else {
    out = "<spawn failed>";
  }
  close(pipe_fds[0]);
  return out;
}

fs::path ResourceDll(const std::string& name) {
  return fs::path(NEJVETSI_TEST_RESOURCE_DIR) / (name + ".dll");
}

class ResourceModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (NEJVETSI_TEST_RESOURCE_DIR[0] == '\0') {
      GTEST_SKIP() << "no windres/ld: no language files to try";
    }
    if (fs::exists("/etc/nejvetsi/locale")) {
      GTEST_SKIP() << "/etc/nejvetsi/locale exists on this machine";
    }
  }

  // The probe copied to relative in the folder (a copy, not a link: the
  // module goes by the path of the running file, which a link resolves to).
  fs::path Install(const std::string& relative) {
    fs::path program = folder_.path() / relative;
    fs::create_directories(program.parent_path());
    fs::copy_file(NEJVETSI_TEST_PROBE, program);
    return program;
  }
  void Place(const std::string& relative, const std::string& dll) {
    fs::copy_file(ResourceDll(dll), folder_.path() / relative);
  }

  std::string RunWith(const fs::path& program, const std::string& locale,
                      const std::vector<std::string>& ids = {"65527"}) {
    return RunProgram(
        program, ids,
        {"LANG=" + locale, "LC_ALL=" + locale,
         "XDG_CONFIG_HOME=" + (folder_.path() / "config").string(),
         "HOME=" + (folder_.path() / "home").string()});
  }

  test_support::TempFolder folder_;
};

TEST_F(ResourceModuleTest, ALanguageFileReplacesTheMessages) {
  fs::path program = Install("nejvetsi.bin");
  Place("nejvetsi.CSY", "czech");
  EXPECT_EQ(RunWith(program, "cs_CZ.UTF-8", {"65527", "65520", "65533", "16"}),
            "65527=Neplatný číselný vstup\n"
            "65520=Nedostatek paměti\n"
            // Not in the file: the program's own text stays.
            "65533 own\n"
            "16=Žluťoučký kůň úpěl ďábelské ódy 😀\n"
            "after free: own\n");
}

TEST_F(ResourceModuleTest, TriesSettingThenAbbreviationThenTwoLetters) {
  const std::string kCzech = "65527=Neplatný číselný vstup\n";
  const std::string kTwoLetter = "65527=Neplatný vstup (CS)\n";
  const std::string kSetting = "65527=Neplatný vstup (nastavení)\n";
  const std::string kEnglish = "65527=Invalid numeric input (ENU file)\n";
  const std::string kOwn = "65527 own\n";
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;  // extension: DLL, or "" junk
    std::optional<std::string> setting;
    std::string locale;
    std::string expected;
  };
  const Case cases[] = {
      {"three letters", {{"CSY", "czech"}}, {}, "cs_CZ.UTF-8", kCzech},
      {"three letters before two",
       {{"CSY", "czech"}, {"CS", "two_letter"}},
       {},
       "cs_CZ.UTF-8",
       kCzech},
      {"two letters without three",
       {{"CS", "two_letter"}},
       {},
       "cs_CZ.UTF-8",
       kTwoLetter},
      {"setting before both",
       {{"T1", "setting"}, {"CSY", "czech"}, {"CS", "two_letter"}},
       "T1\n",
       "cs_CZ.UTF-8",
       kSetting},
      {"setting without its file",
       {{"CSY", "czech"}},
       "T1\n",
       "cs_CZ.UTF-8",
       kCzech},
      {"setting leading out of the folder",
       {{"CSY", "czech"}},
       "../x\n",
       "cs_CZ.UTF-8",
       kCzech},
      {"setting of five letters",
       {{"ABCDE", "setting"}, {"CSY", "czech"}},
       "ABCDE\n",
       "cs_CZ.UTF-8",
       kCzech},
      {"no resource file passed over",
       {{"CSY", ""}, {"CS", "two_letter"}},
       {},
       "cs_CZ.UTF-8",
       kTwoLetter},
      {"only no resource file", {{"CSY", ""}}, {}, "cs_CZ.UTF-8", kOwn},
      {"no file", {}, {}, "cs_CZ.UTF-8", kOwn},
      {"other language's file", {{"DEU", "setting"}}, {}, "cs_CZ.UTF-8", kOwn},
      {"C counts as en_US", {{"ENU", "english"}}, {}, "C", kEnglish},
      {"C.UTF-8 counts as en_US",
       {{"ENU", "english"}},
       {},
       "C.UTF-8",
       kEnglish},
      {"language not in the table",
       {{"EO", "two_letter"}},
       {},
       "eo.UTF-8",
       kTwoLetter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_.path() / "case");
    fs::path program = Install("case/nejvetsi.bin");
    for (const auto& [extension, dll] : c.files) {
      if (dll.empty()) {
        folder_.Write("case/nejvetsi." + extension, "not a resource file\n");
      } else {
        Place("case/nejvetsi." + extension, dll);
      }
    }
    fs::remove_all(folder_.path() / "config");
    if (c.setting) folder_.Write("config/nejvetsi/locale", *c.setting);
    EXPECT_EQ(RunWith(program, c.locale), c.expected + "after free: own\n");
  }
}

TEST_F(ResourceModuleTest, TheLanguageNamesTheFileBesideTheProgram) {
  const std::string kCzech = "65527=Neplatný číselný vstup\nafter free: own\n";
  const std::string kOwn = "65527 own\nafter free: own\n";
  struct Case {
    const char* program;  // where the program lies, in the folder
    const char* file;     // where the Czech file lies
    const std::string& expected;
  };
  const Case cases[] = {
      // A name without an extension, as Linux programs are named, gets the
      // language's added.
      {"bare/nejvetsi", "bare/nejvetsi.CSY", kCzech},
      // An extension is replaced: the last "." of the file name counts.
      {"ext/nejvetsi.bin", "ext/nejvetsi.CSY", kCzech},
      {"two/nejvetsi.v2.bin", "two/nejvetsi.v2.CSY", kCzech},
      {"two2/nejvetsi.v2.bin", "two2/nejvetsi.CSY", kOwn},
      // A "." in a folder's name is no extension of the program: replacing
      // from it would name a file outside the program's folder.
      {"app.d/nejvetsi", "app.CSY", kOwn},
      {"app2.d/nejvetsi", "app2.d/nejvetsi.CSY", kCzech},
      // A "." that starts the name marks a hidden file, not an extension.
      {"hidden/.nejvetsi", "hidden/.nejvetsi.CSY", kCzech},
      {"hidden2/.nejvetsi", "hidden2/.CSY", kOwn},
  };
  for (const Case& c : cases) {
    const fs::path program = Install(c.program);
    Place(c.file, "czech");
    EXPECT_EQ(RunWith(program, "cs_CZ.UTF-8"), c.expected) << c.program;
  }
}

// An installed program's language files lie where the file system
// hierarchy keeps data, ../share/nejvetsi/ from the program's folder; one
// beside the program comes first, and the language's order before the place.
TEST_F(ResourceModuleTest, AnInstalledProgramFindsItsFilesInShare) {
  const std::string kCzech = "65527=Neplatný číselný vstup\n";
  const std::string kTwoLetter = "65527=Neplatný vstup (CS)\n";
  const std::string kSetting = "65527=Neplatný vstup (nastavení)\n";
  const std::string kOwn = "65527 own\n";
  struct Case {
    const char* name;
    const char* program;  // where the program lies, in the case's folder
    std::map<std::string, std::string> files;  // path: DLL
    std::optional<std::string> setting;
    std::string expected;
  };
  const Case cases[] = {
      {"in share",
       "usr/bin/nejvetsi",
       {{"usr/share/nejvetsi/nejvetsi.CSY", "czech"}},
       {},
       kCzech},
      {"an extension replaced there too",
       "opt/bin/nejvetsi.bin",
       {{"opt/share/nejvetsi/nejvetsi.CSY", "czech"}},
       {},
       kCzech},
      {"beside before share",
       "usr/bin/nejvetsi",
       {{"usr/bin/nejvetsi.CSY", "czech"},
        {"usr/share/nejvetsi/nejvetsi.CSY", "two_letter"}},
       {},
       kCzech},
      {"three letters in share before two beside",
       "usr/bin/nejvetsi",
       {{"usr/bin/nejvetsi.CS", "two_letter"},
        {"usr/share/nejvetsi/nejvetsi.CSY", "czech"}},
       {},
       kCzech},
      {"the setting's file in share before the language's beside",
       "usr/bin/nejvetsi",
       {{"usr/bin/nejvetsi.CSY", "czech"},
        {"usr/share/nejvetsi/nejvetsi.T1", "setting"}},
       "T1\n",
       kSetting},
      {"only the program's own folder's parent",
       "usr/bin/sub/nejvetsi",
       {{"usr/share/nejvetsi/nejvetsi.CSY", "czech"}},
       {},
       kOwn},
      {"only the program's own name",
       "usr/bin/nejvetsi",
       {{"usr/share/nejvetsi/other.CSY", "czech"}},
       {},
       kOwn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_.path() / "case");
    const fs::path program = Install(std::string("case/") + c.program);
    for (const auto& [path, dll] : c.files) {
      fs::create_directories((folder_.path() / "case" / path).parent_path());
      Place("case/" + path, dll);
    }
    fs::remove_all(folder_.path() / "config");
    if (c.setting) folder_.Write("config/nejvetsi/locale", *c.setting);
    EXPECT_EQ(RunWith(program, "cs_CZ.UTF-8"),
              c.expected + "after free: own\n");
  }
}

}  // namespace
}  // namespace nejvetsi::runtime
