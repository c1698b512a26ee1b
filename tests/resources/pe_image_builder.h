// A minimal PE image with one .rsrc section holding a string table, laid out
// by hand so that a test knows where every field is and can break it. The
// files that windres and ld make are the real-world check; this one is for
// the hostile ones.
#ifndef NEJVETSI_TESTS_RESOURCES_PE_IMAGE_BUILDER_H_
#define NEJVETSI_TESTS_RESOURCES_PE_IMAGE_BUILDER_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace nejvetsi::test_support {

struct PeImage {
  std::vector<uint8_t> bytes;

  // The bytes as the contents of a file.
  std::string_view Contents() const {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
  }

  // File offsets of the fields that tests break.
  static constexpr size_t kPeOffsetField = 0x3C;
  static constexpr size_t kSignature = 0x40;
  size_t section_count_field = 0;
  size_t optional_size_field = 0;
  size_t magic_field = 0;
  size_t directory_count_field = 0;
  size_t resource_rva_field = 0;
  size_t resource_size_field = 0;
  size_t section_header = 0;  // VirtualSize at +8, address +12, raw +16, +20
  size_t root = 0;            // the resource tree; its offsets count from here
  size_t type_entry = 0;
  size_t name_directory = 0;
  std::vector<size_t> name_entries;  // one a block, in block order
  std::vector<size_t> language_directories;
  std::vector<size_t> data_entries;
  std::vector<size_t> block_data;

  static constexpr uint32_t kSectionAddress = 0x1000;
  static constexpr size_t kSectionRaw = 0x200;

  void Put16(size_t at, uint16_t value) {
    bytes.at(at) = static_cast<uint8_t>(value);
    bytes.at(at + 1) = static_cast<uint8_t>(value >> 8);
  }
  void Put32(size_t at, uint32_t value) {
    Put16(at, static_cast<uint16_t>(value));
    Put16(at + 2, static_cast<uint16_t>(value >> 16));
  }
  // Offset in the resource tree, as the tree's own fields count.
  uint32_t TreeOffset(size_t file_offset) const {
    return static_cast<uint32_t>(file_offset - root);
  }
};

inline PeImage BuildPeImage(const std::map<uint16_t, std::u16string>& strings,
                            bool pe32_plus = false) {
  std::map<uint32_t, std::array<std::u16string, 16>> blocks;
  for (const auto& [id, text] : strings) blocks[id / 16 + 1][id % 16] = text;

  PeImage image;
  const size_t coff = PeImage::kSignature + 4;
  const size_t optional = coff + 20;
  const size_t optional_size = pe32_plus ? 240 : 224;
  const size_t count_field = pe32_plus ? 108 : 92;
  image.section_count_field = coff + 2;
  image.optional_size_field = coff + 16;
  image.magic_field = optional;
  image.directory_count_field = optional + count_field;
  image.resource_rva_field = optional + count_field + 4 + 2 * 8;
  image.resource_size_field = image.resource_rva_field + 4;
  image.section_header = optional + optional_size;

  // The tree: root, its one type entry, the name directory, a language
  // directory of one entry a block, the data entries, then the blocks.
  const size_t n = blocks.size();
  image.root = PeImage::kSectionRaw;
  image.type_entry = image.root + 16;
  image.name_directory = image.type_entry + 8;
  size_t at = image.name_directory + 16 + 8 * n;
  for (size_t i = 0; i < n; ++i, at += 24) {
    image.name_entries.push_back(image.name_directory + 16 + 8 * i);
    image.language_directories.push_back(at);
  }
  for (size_t i = 0; i < n; ++i, at += 16) image.data_entries.push_back(at);
  std::vector<std::vector<uint8_t>> block_bytes;
  for (const auto& [block, texts] : blocks) {
    std::vector<uint8_t> data;
    for (const std::u16string& text : texts) {
      for (char16_t unit : std::u16string(1, char16_t(text.size())) + text) {
        data.push_back(static_cast<uint8_t>(unit));
        data.push_back(static_cast<uint8_t>(unit >> 8));
      }
    }
    image.block_data.push_back(at);
    at += (data.size() + 3) & ~size_t{3};
    block_bytes.push_back(std::move(data));
  }
  const size_t tree_size = at - image.root;
  const size_t raw_size = (tree_size + 0x1FF) & ~size_t{0x1FF};
  image.bytes.assign(PeImage::kSectionRaw + raw_size, 0);

  image.Put16(0, 0x5A4D);  // "MZ"
  image.Put32(PeImage::kPeOffsetField, PeImage::kSignature);
  image.Put32(PeImage::kSignature, 0x00004550);  // "PE\0\0"
  image.Put16(coff, pe32_plus ? 0x8664 : 0x14C);
  image.Put16(image.section_count_field, 1);
  image.Put16(image.optional_size_field, static_cast<uint16_t>(optional_size));
  image.Put16(coff + 18, 0x2102);  // a DLL
  image.Put16(image.magic_field, pe32_plus ? 0x20B : 0x10B);
  image.Put32(image.directory_count_field, 16);
  image.Put32(image.resource_rva_field, PeImage::kSectionAddress);
  image.Put32(image.resource_size_field, static_cast<uint32_t>(tree_size));
  const size_t section = image.section_header;
  for (size_t i = 0; i < 5; ++i) image.bytes[section + i] = ".rsrc"[i];
  image.Put32(section + 8, static_cast<uint32_t>(tree_size));
  image.Put32(section + 12, PeImage::kSectionAddress);
  image.Put32(section + 16, static_cast<uint32_t>(raw_size));
  image.Put32(section + 20, static_cast<uint32_t>(PeImage::kSectionRaw));

  image.Put16(image.root + 14, 1);
  image.Put32(image.type_entry, 6);
  image.Put32(image.type_entry + 4,
              0x80000000u | image.TreeOffset(image.name_directory));
  image.Put16(image.name_directory + 14, static_cast<uint16_t>(n));
  size_t i = 0;
  for (const auto& [block, texts] : blocks) {
    image.Put32(image.name_entries[i], block);
    image.Put32(image.name_entries[i] + 4,
                0x80000000u | image.TreeOffset(image.language_directories[i]));
    size_t language = image.language_directories[i];
    image.Put16(language + 14, 1);
    image.Put32(language + 16, 0x405);
    image.Put32(language + 20, image.TreeOffset(image.data_entries[i]));
    image.Put32(
        image.data_entries[i],
        PeImage::kSectionAddress + image.TreeOffset(image.block_data[i]));
    image.Put32(image.data_entries[i] + 4,
                static_cast<uint32_t>(block_bytes[i].size()));
    std::copy(
        block_bytes[i].begin(), block_bytes[i].end(),
        image.bytes.begin() + static_cast<ptrdiff_t>(image.block_data[i]));
    ++i;
  }
  return image;
}

// A file crowded with what the reader walks: sections (at most 65,535) and
// entries in the block directory (at most 65,535: blocks 1 to 4,096, then
// entries again for the same blocks). The first text of each block is "b"
// and the block's number less one in three hexadecimal digits. The resource
// tree lies in the last section; with overlapping_sections every other
// section overlaps the ones before it.
inline std::vector<uint8_t> BuildCrowdedPeImage(uint32_t sections,
                                                uint32_t entries,
                                                bool overlapping_sections) {
  const uint32_t kSections = sections;
  const uint32_t kEntries = entries;
  const uint32_t kBlocks = std::min<uint32_t>(entries, 4096);
  constexpr uint32_t kSmallSection = 0x10;
  const uint32_t kTreeAddress = 0x1000 + kSections * kSmallSection;
  std::vector<uint8_t> file;
  auto put16 = [&file](size_t at, uint32_t value) {
    file[at] = static_cast<uint8_t>(value);
    file[at + 1] = static_cast<uint8_t>(value >> 8);
  };
  auto put32 = [&put16](size_t at, uint32_t value) {
    put16(at, value & 0xFFFF);
    put16(at + 2, value >> 16);
  };
  const size_t optional = 0x40 + 24;
  const size_t table = optional + 224;
  const size_t tree = table + size_t{kSections} * 40;
  const uint32_t names = 24;
  const uint32_t languages = names + 16 + 8 * kEntries;
  const uint32_t data_entries = languages + 24 * kBlocks;
  const uint32_t data = data_entries + 16 * kBlocks;
  constexpr uint32_t kBlockBytes = 2 + 2 * 4;  // "b" and three digits
  const uint32_t tree_size = data + kBlocks * kBlockBytes;
  file.assign(tree + tree_size, 0);

  put16(0, 0x5A4D);
  put32(0x3C, 0x40);
  put32(0x40, 0x00004550);
  put16(0x44, 0x14C);
  put16(0x46, kSections);
  put16(0x54, 224);
  put16(optional, 0x10B);
  put32(optional + 92, 16);
  put32(optional + 112, kTreeAddress);
  put32(optional + 116, tree_size);
  for (uint32_t i = 0; i < kSections; ++i) {
    const size_t header = table + size_t{i} * 40;
    const bool last = i == kSections - 1;
    // Small sections before the tree's, each mapped onto the DOS header.
    uint32_t address = last ? kTreeAddress : 0x1000 + i * kSmallSection;
    uint32_t size = last ? tree_size : kSmallSection;
    uint32_t raw = last ? static_cast<uint32_t>(tree) : 0;
    if (overlapping_sections && !last) {
      address = 0x1000;
      size = kTreeAddress + tree_size - 0x1000;
    }
    put32(header + 8, size);
    put32(header + 12, address);
    put32(header + 16, size);
    put32(header + 20, raw);
  }
  put16(tree + 14, 1);
  put32(tree + 16, 6);
  put32(tree + 20, 0x80000000u | names);
  put16(tree + names + 14, kEntries);
  for (uint32_t i = 0; i < kEntries; ++i) {
    const uint32_t block = i % kBlocks;
    put32(tree + names + 16 + 8 * i, block + 1);
    put32(tree + names + 20 + 8 * i, 0x80000000u | (languages + 24 * block));
  }
  for (uint32_t block = 0; block < kBlocks; ++block) {
    const size_t language = tree + languages + 24 * block;
    put16(language + 14, 1);
    put32(language + 16, 0x405);
    put32(language + 20, data_entries + 16 * block);
    const size_t entry = tree + data_entries + 16 * block;
    put32(entry, kTreeAddress + data + block * kBlockBytes);
    put32(entry + 4, kBlockBytes);
    // The block's first text, "b" and the block's number in three digits
    // of base 16.
    const size_t text = tree + data + block * kBlockBytes;
    put16(text, 4);
    put16(text + 2, 'b');
    for (uint32_t digit = 0; digit < 3; ++digit) {
      put16(text + 4 + 2 * digit,
            "0123456789abcdef"[(block >> (8 - 4 * digit)) & 0xF]);
    }
  }
  return file;
}

}  // namespace nejvetsi::test_support

#endif  // NEJVETSI_TESTS_RESOURCES_PE_IMAGE_BUILDER_H_
