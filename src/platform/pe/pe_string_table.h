// The string tables of a Windows resource file (a PE image such as a
// resource-only DLL), read from the file piece by piece.
//
// This is what stands in for LoadLibraryExW(LOAD_LIBRARY_AS_DATAFILE) and
// LoadStringW where the system has no loader of its own. The file is not
// trusted: every offset, size and count in it is checked against the file and
// against the section it lies in before anything is read, and a file that
// fails any check does not parse at all. Only the parts a string look-up
// needs are read (the headers, the section table, the string-table part of
// the resource tree and the string blocks), and memory is taken for no more
// than the blocks and the section table, so a large file that is no resource
// file costs next to nothing. Memory comes from the C library's allocator,
// never from operator new: a shortage means no table, never an exception.
#ifndef NEJVETSI_PLATFORM_PE_PE_STRING_TABLE_H_
#define NEJVETSI_PLATFORM_PE_PE_STRING_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace nejvetsi::platform::pe {

// Where the reader takes a file's bytes from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;

  virtual uint64_t Size() const = 0;

  // Copies the count bytes at offset to out. The caller keeps them within
  // Size(). false when they cannot be read (an I/O error, a file cut short
  // since its size was taken).
  virtual bool Read(uint64_t offset, size_t count, uint8_t* out) const = 0;
};

class PeStringTable {
 public:
  PeStringTable(PeStringTable&& other) noexcept;
  PeStringTable& operator=(PeStringTable&& other) noexcept;
  ~PeStringTable();

  // Reads the headers and the string-table part of the resource tree (type
  // 6, every block, its first language, the first entry of a block where the
  // tree has two) and checks them. Nothing: the file is not a PE image with a
  // resource directory, something in that part lies outside the file or its
  // section, the sections overlap or are out of address order (no linker
  // makes such a file), the blocks together are larger than the file, or the
  // memory for them is not there. The table keeps its own copy of the texts.
  static std::optional<PeStringTable> Parse(const ByteSource& file);
  static std::optional<PeStringTable> Parse(std::span<const uint8_t> file);

  // The string with this id, in the table's own storage. false when the file
  // has none, which in a string table is the same thing as an empty string
  // (each block holds 16 slots, unused ones of length 0); *text is then left
  // as it was.
  bool Find(uint16_t id, std::u16string_view* text) const;

 private:
  // One block of 16 strings: ids (block - 1) * 16 to (block - 1) * 16 + 15,
  // whose units are units_[first, first + count).
  struct Block {
    uint64_t file_offset;
    uint32_t first;
    uint32_t count;
    uint16_t block;
  };

  PeStringTable() = default;

  Block* blocks_ = nullptr;  // sorted by block, no two alike
  size_t block_count_ = 0;
  char16_t* units_ = nullptr;
};

}  // namespace nejvetsi::platform::pe

#endif  // NEJVETSI_PLATFORM_PE_PE_STRING_TABLE_H_
