// The program file is a console program for x86 (32-bit, PE32) or x86-64
// (PE32+), as the build is, that needs no DLL of the compiler's beside it:
// checked in its PE headers, read byte by byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kMachineI386 = 0x014C;
constexpr uint16_t kMachineAmd64 = 0x8664;
constexpr uint16_t kOptionalMagicPe32 = 0x010B;
constexpr uint16_t kOptionalMagicPe32Plus = 0x020B;
constexpr uint16_t kSubsystemWindowsCui = 3;
constexpr uint16_t kCharacteristicExecutable = 0x0002;
constexpr uint16_t kCharacteristic32BitMachine = 0x0100;
constexpr int kImportDirectory = 1;

class PeFile {
 public:
  explicit PeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), {});
  }

  bool Loaded() const { return bytes_.size() > 0x40; }

  uint32_t U8(size_t at) const { return at < bytes_.size() ? bytes_[at] : 0; }
  uint32_t U16(size_t at) const { return U8(at) | U8(at + 1) << 8; }
  uint32_t U32(size_t at) const { return U16(at) | U16(at + 2) << 16; }

  size_t PeHeader() const { return U32(0x3C); }
  size_t CoffHeader() const { return PeHeader() + 4; }
  size_t OptionalHeader() const { return CoffHeader() + 20; }

  // The data directories follow the optional header's fixed part, 16 bytes
  // longer in PE32+ (64-bit fields).
  uint32_t DirectoryRva(int index) const {
    const size_t directories =
        U16(OptionalHeader()) == kOptionalMagicPe32Plus ? 112 : 96;
    return U32(OptionalHeader() + directories +
               8 * static_cast<size_t>(index));
  }

  // The file offset of a relative virtual address, through the sections.
  size_t Offset(uint32_t rva) const {
    const size_t sections = OptionalHeader() + U16(CoffHeader() + 16);
    for (uint32_t i = 0; i < U16(CoffHeader() + 2); ++i) {
      const size_t section = sections + 40 * i;
      const uint32_t start = U32(section + 12);
      const uint32_t size = std::max(U32(section + 8), U32(section + 16));
      if (rva >= start && rva < start + size) {
        return rva - start + U32(section + 20);
      }
    }
    return bytes_.size();
  }

  std::string String(size_t at) const {
    std::string text;
    while (at < bytes_.size() && bytes_[at] != 0) text += char(bytes_[at++]);
    return text;
  }

  // The DLLs named by the import directory, in lower case.
  std::set<std::string> ImportedDlls() const {
    std::set<std::string> names;
    if (DirectoryRva(kImportDirectory) == 0) return names;
    for (size_t entry = Offset(DirectoryRva(kImportDirectory));
         entry + 20 <= bytes_.size() && U32(entry + 12) != 0; entry += 20) {
      std::string name = String(Offset(U32(entry + 12)));
      std::transform(name.begin(), name.end(), name.begin(),
                     [](unsigned char c) { return std::tolower(c); });
      names.insert(name);
    }
    return names;
  }

 private:
  std::vector<uint8_t> bytes_;
};

class ProgramFileTest : public ::testing::Test {
 protected:
  PeFile file_{NEJVETSI_PROGRAM_FILE};
};

TEST_F(ProgramFileTest, IsAConsoleProgramForTheBuildsMachine) {
  ASSERT_TRUE(file_.Loaded()) << NEJVETSI_PROGRAM_FILE;
  EXPECT_EQ(file_.U16(0), 0x5A4Du);                     // "MZ"
  EXPECT_EQ(file_.U32(file_.PeHeader()), 0x00004550u);  // "PE\0\0"
  const uint32_t characteristics = file_.U16(file_.CoffHeader() + 18);
  EXPECT_NE(characteristics & kCharacteristicExecutable, 0u);
#if defined(__x86_64__)
  EXPECT_EQ(file_.U16(file_.CoffHeader()), kMachineAmd64);
  EXPECT_EQ(characteristics & kCharacteristic32BitMachine, 0u);
  EXPECT_EQ(file_.U16(file_.OptionalHeader()), kOptionalMagicPe32Plus);
#else
  EXPECT_EQ(file_.U16(file_.CoffHeader()), kMachineI386);
  EXPECT_NE(characteristics & kCharacteristic32BitMachine, 0u);
  EXPECT_EQ(file_.U16(file_.OptionalHeader()), kOptionalMagicPe32);
#endif
  // The subsystem lies at the same offset in both forms of the header.
  EXPECT_EQ(file_.U16(file_.OptionalHeader() + 68), kSubsystemWindowsCui);
}

// Linked statically: whatever it imports comes with every Windows.
TEST_F(ProgramFileTest, ImportsOnlyTheSystemsOwnDlls) {
  ASSERT_TRUE(file_.Loaded()) << NEJVETSI_PROGRAM_FILE;
  const std::set<std::string> system = {"kernel32.dll", "msvcrt.dll",
                                        "advapi32.dll", "user32.dll"};
  const std::set<std::string> imported = file_.ImportedDlls();
  EXPECT_TRUE(imported.count("kernel32.dll"));
  for (const std::string& name : imported) {
    EXPECT_TRUE(system.count(name)) << "imports " << name;
  }
}

}  // namespace
