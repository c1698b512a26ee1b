// The string tables of a Windows resource file (a PE image such as a
// resource-only DLL), read from the file's bytes held in memory.
//
// This is what stands in for LoadLibraryExW(LOAD_LIBRARY_AS_DATAFILE) and
// LoadStringW where the system has no loader of its own. The file is not
// trusted: every offset, size and count in it is checked against the file and
// against the section it lies in before anything is read, and a file that
// fails any check does not parse at all.
#ifndef NEJVETSI_PLATFORM_PE_STRING_TABLE_H_
#define NEJVETSI_PLATFORM_PE_STRING_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace nejvetsi::platform {

class PeStringTable {
 public:
  // Reads the headers and the whole string-table part of the resource tree
  // (type 6, every block, its first language) and checks them. Nothing: file
  // is not a PE image with a resource directory, or something in that part
  // lies outside the file or its section. The table refers into file, which
  // must outlive it.
  static std::optional<PeStringTable> Parse(std::span<const uint8_t> file);

  // The string with this id. false when the file has none, which in a string
  // table is the same thing as an empty string (each block holds 16 slots,
  // unused ones of length 0); *text is then left as it was.
  bool Find(uint16_t id, std::u16string* text) const;

 private:
  // One block of 16 strings: ids (block - 1) * 16 to (block - 1) * 16 + 15.
  struct Block {
    uint16_t block;
    std::span<const uint8_t> data;
  };

  PeStringTable() = default;

  std::vector<Block> blocks_;  // sorted by block, no two alike
};

}  // namespace nejvetsi::platform

#endif  // NEJVETSI_PLATFORM_PE_STRING_TABLE_H_
