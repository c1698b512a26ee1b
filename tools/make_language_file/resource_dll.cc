#include "make_language_file/resource_dll.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

namespace nejvetsi::language_file {
namespace {

// The layout: the headers in the first 0x200 bytes of the file, the .rsrc
// section from there, mapped at 0x1000. An image's sections are aligned to a
// page in memory and to 0x200 bytes in the file.
constexpr uint32_t kFileAlignment = 0x200;
constexpr uint32_t kSectionAlignment = 0x1000;
constexpr uint32_t kHeadersSize = kFileAlignment;
constexpr uint32_t kSectionAddress = kSectionAlignment;
constexpr uint32_t kDosHeaderSize = 64;
constexpr uint32_t kPeHeader = kDosHeaderSize;  // e_lfanew
constexpr uint16_t kOptionalHeaderSize = 224;   // PE32, 16 directories
constexpr uint32_t kImageBase = 0x10000000;     // the usual one of a DLL

constexpr uint16_t kMachineI386 = 0x14C;
// IMAGE_FILE_EXECUTABLE_IMAGE, _LINE_NUMS_STRIPPED, _LOCAL_SYMS_STRIPPED,
// _32BIT_MACHINE, _DLL.
constexpr uint16_t kCharacteristics = 0x0002 | 0x0004 | 0x0008 | 0x0100 |
                                      0x2000;
constexpr uint16_t kSubsystemGui = 2;
constexpr uint32_t kDirectoryCount = 16;
constexpr uint32_t kResourceDirectoryIndex = 2;
// IMAGE_SCN_CNT_INITIALIZED_DATA | IMAGE_SCN_MEM_READ.
constexpr uint32_t kResourceSectionFlags = 0x00000040 | 0x40000000;

constexpr uint32_t kStringTableType = 6;  // RT_STRING
constexpr uint32_t kStringsPerBlock = 16;
constexpr uint32_t kSubdirectoryBit = 0x80000000;
constexpr uint32_t kDirectorySize = 16;
constexpr uint32_t kEntrySize = 8;
constexpr uint32_t kDataEntrySize = 16;

uint32_t AlignUp(uint32_t value, uint32_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

class Bytes {
 public:
  void Put16(size_t at, uint32_t value) {
    Grow(at + 2);
    bytes_[at] = static_cast<uint8_t>(value);
    bytes_[at + 1] = static_cast<uint8_t>(value >> 8);
  }
  void Put32(size_t at, uint32_t value) {
    Put16(at, value & 0xFFFF);
    Put16(at + 2, value >> 16);
  }
  void PutBytes(size_t at, const std::vector<uint8_t>& data) {
    Grow(at + data.size());
    std::copy(data.begin(), data.end(),
              bytes_.begin() + static_cast<ptrdiff_t>(at));
  }
  void PutText(size_t at, const char* text) {
    for (size_t i = 0; text[i] != '\0'; ++i) {
      Grow(at + i + 1);
      bytes_[at + i] = static_cast<uint8_t>(text[i]);
    }
  }
  void Grow(size_t size) {
    if (bytes_.size() < size) bytes_.resize(size, 0);
  }
  size_t size() const { return bytes_.size(); }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

// One resource of the tree: a block of 16 strings in one language.
struct BlockResource {
  uint32_t block;
  LanguageId language;
  std::vector<uint8_t> data;
};

// A block's data: 16 strings, each its length in UTF-16 units and then the
// units, unused ones of length 0.
std::vector<uint8_t> BlockData(const std::array<std::u16string, 16>& texts) {
  std::vector<uint8_t> data;
  auto unit = [&data](uint32_t value) {
    data.push_back(static_cast<uint8_t>(value));
    data.push_back(static_cast<uint8_t>(value >> 8));
  };
  for (const std::u16string& text : texts) {
    unit(static_cast<uint32_t>(text.size()));
    for (char16_t c : text) unit(c);
  }
  return data;
}

// The resources ordered as the tree wants them: by block, then language.
std::vector<BlockResource> Blocks(const StringTables& tables) {
  std::map<uint32_t, std::map<LanguageId, std::array<std::u16string, 16>>>
      blocks;
  for (const auto& [language, strings] : tables) {
    for (const auto& [id, text] : strings) {
      blocks[id / kStringsPerBlock + 1][language][id % kStringsPerBlock] =
          text;
    }
  }
  std::vector<BlockResource> resources;
  for (const auto& [block, languages] : blocks) {
    for (const auto& [language, texts] : languages) {
      resources.push_back({block, language, BlockData(texts)});
    }
  }
  return resources;
}

// Writes the resource tree at offset 0 of section: the root with its one
// type, the directory of blocks, one directory of languages a block, the
// data entries, and the data. Returns the tree's size.
uint32_t WriteTree(const std::vector<BlockResource>& resources,
                   Bytes* section) {
  std::vector<uint32_t> block_ids;
  for (const BlockResource& resource : resources) {
    if (block_ids.empty() || block_ids.back() != resource.block) {
      block_ids.push_back(resource.block);
    }
  }
  const auto block_count = static_cast<uint32_t>(block_ids.size());
  const auto resource_count = static_cast<uint32_t>(resources.size());

  // Where each part starts.
  const uint32_t root = 0;
  const uint32_t blocks_directory = root + kDirectorySize + kEntrySize;
  uint32_t at = blocks_directory + kDirectorySize + block_count * kEntrySize;
  std::vector<uint32_t> language_directories;
  for (size_t i = 0, r = 0; i < block_ids.size(); ++i) {
    language_directories.push_back(at);
    uint32_t languages = 0;
    for (; r < resources.size() && resources[r].block == block_ids[i]; ++r) {
      ++languages;
    }
    at += kDirectorySize + languages * kEntrySize;
  }
  const uint32_t data_entries = at;
  at += resource_count * kDataEntrySize;

  // Root: no names, one id (the string-table type).
  section->Put16(root + 14, 1);
  section->Put32(root + kDirectorySize, kStringTableType);
  section->Put32(root + kDirectorySize + 4, kSubdirectoryBit | blocks_directory);
  section->Put16(blocks_directory + 14, block_count);

  size_t r = 0;
  for (uint32_t i = 0; i < block_count; ++i) {
    const uint32_t entry = blocks_directory + kDirectorySize + i * kEntrySize;
    section->Put32(entry, block_ids[i]);
    section->Put32(entry + 4, kSubdirectoryBit | language_directories[i]);
    const uint32_t languages = language_directories[i];
    uint32_t count = 0;
    for (; r < resources.size() && resources[r].block == block_ids[i];
         ++r, ++count) {
      const uint32_t language_entry =
          languages + kDirectorySize + count * kEntrySize;
      const uint32_t data_entry =
          data_entries + static_cast<uint32_t>(r) * kDataEntrySize;
      section->Put32(language_entry, resources[r].language);
      section->Put32(language_entry + 4, data_entry);
      // The data's address in the image, its size, code page 0.
      at = AlignUp(at, 8);
      section->Put32(data_entry, kSectionAddress + at);
      section->Put32(data_entry + 4,
                     static_cast<uint32_t>(resources[r].data.size()));
      section->PutBytes(at, resources[r].data);
      at += static_cast<uint32_t>(resources[r].data.size());
    }
    section->Put16(languages + 14, count);
  }
  return at;
}

}  // namespace

std::vector<uint8_t> WriteResourceDll(const StringTables& tables) {
  Bytes section;
  const uint32_t tree_size = WriteTree(Blocks(tables), &section);
  const uint32_t raw_size = AlignUp(tree_size, kFileAlignment);
  const uint32_t image_size =
      kSectionAddress + AlignUp(tree_size, kSectionAlignment);

  Bytes file;
  file.Grow(kHeadersSize + raw_size);
  // The DOS header: its magic, its size in paragraphs, and where the PE
  // header is. No DOS program: nothing runs this file.
  file.PutText(0, "MZ");
  file.Put16(8, kDosHeaderSize / 16);
  file.Put32(0x3C, kPeHeader);

  const uint32_t coff = kPeHeader + 4;
  file.PutText(kPeHeader, "PE");
  file.Put16(coff, kMachineI386);
  file.Put16(coff + 2, 1);  // one section
  file.Put16(coff + 16, kOptionalHeaderSize);
  file.Put16(coff + 18, kCharacteristics);

  const uint32_t optional = coff + 20;
  file.Put16(optional, 0x10B);  // PE32
  file.Put32(optional + 8, raw_size);  // SizeOfInitializedData
  file.Put32(optional + 20, kSectionAddress);  // BaseOfCode
  file.Put32(optional + 24, kSectionAddress);  // BaseOfData
  file.Put32(optional + 28, kImageBase);
  file.Put32(optional + 32, kSectionAlignment);
  file.Put32(optional + 36, kFileAlignment);
  file.Put16(optional + 40, 4);  // operating system version 4.0
  file.Put16(optional + 48, 4);  // subsystem version 4.0
  file.Put32(optional + 56, image_size);
  file.Put32(optional + 60, kHeadersSize);
  file.Put16(optional + 68, kSubsystemGui);
  file.Put32(optional + 72, 0x100000);  // stack reserve, commit
  file.Put32(optional + 76, 0x1000);
  file.Put32(optional + 80, 0x100000);  // heap reserve, commit
  file.Put32(optional + 84, 0x1000);
  file.Put32(optional + 92, kDirectoryCount);
  const uint32_t resource_directory = optional + 96 + kResourceDirectoryIndex * 8;
  file.Put32(resource_directory, kSectionAddress);
  file.Put32(resource_directory + 4, tree_size);

  const uint32_t header = optional + kOptionalHeaderSize;
  file.PutText(header, ".rsrc");
  file.Put32(header + 8, tree_size);  // VirtualSize
  file.Put32(header + 12, kSectionAddress);
  file.Put32(header + 16, raw_size);
  file.Put32(header + 20, kHeadersSize);
  file.Put32(header + 36, kResourceSectionFlags);

  std::vector<uint8_t> bytes = file.Take();
  const std::vector<uint8_t> tree = section.Take();
  std::copy(tree.begin(), tree.end(), bytes.begin() + kHeadersSize);
  return bytes;
}

}  // namespace nejvetsi::language_file
