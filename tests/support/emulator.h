// The command that runs the build's own programs where the machine cannot
// run them itself: a cross build's user-mode emulator (qemu-<arch>-static with
// the target's library root), empty on a native build and under wine, which
// starts Windows programs by itself. A test that starts one of the build's
// programs puts these words first; one that depends on what an emulator
// cannot give (the emulator is /proc/self/exe) skips under one and says so.
#ifndef NEJVETSI_TESTS_SUPPORT_EMULATOR_H_
#define NEJVETSI_TESTS_SUPPORT_EMULATOR_H_

#include <sstream>
#include <string>
#include <vector>

#ifndef NEJVETSI_TEST_EMULATOR
#define NEJVETSI_TEST_EMULATOR ""
#endif

namespace nejvetsi::test_support {

inline constexpr char kEmulator[] = NEJVETSI_TEST_EMULATOR;

inline bool UnderEmulator() { return kEmulator[0] != '\0'; }

// The emulator's command as separate words, for an argument vector.
inline std::vector<std::string> EmulatorWords() {
  std::vector<std::string> words;
  std::istringstream text(kEmulator);
  for (std::string word; text >> word;) words.push_back(word);
  return words;
}

}  // namespace nejvetsi::test_support

#endif  // NEJVETSI_TESTS_SUPPORT_EMULATOR_H_
