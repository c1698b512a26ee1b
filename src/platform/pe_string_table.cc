#include "platform/pe_string_table.h"

#include <algorithm>

namespace nejvetsi::platform {
namespace {

// All arithmetic on offsets and sizes taken from the file is done in 64 bits:
// the file's fields are at most 32 bits wide, so no sum of two of them can
// wrap, and every range is checked against the real size before it is read.
using Offset = uint64_t;

// Bytes [offset, offset + size) of bytes, or nothing when they are not all
// there.
std::optional<std::span<const uint8_t>> Slice(std::span<const uint8_t> bytes,
                                              Offset offset, Offset size) {
  if (offset > bytes.size() || size > bytes.size() - offset) {
    return std::nullopt;
  }
  return bytes.subspan(static_cast<size_t>(offset), static_cast<size_t>(size));
}

// Little-endian fields; the caller has checked that they lie in bytes.
uint16_t U16(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}
uint32_t U32(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint32_t>(U16(bytes, at)) |
         static_cast<uint32_t>(U16(bytes, at + 2)) << 16;
}

// The layout of the headers, by offset within each header.
constexpr uint16_t kDosMagic = 0x5A4D;  // "MZ"
constexpr size_t kDosHeaderSize = 64;
constexpr size_t kDosPeOffsetField = 0x3C;     // e_lfanew
constexpr uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr size_t kCoffHeaderSize = 20;
constexpr size_t kCoffSectionCountField = 2;
constexpr size_t kCoffOptionalSizeField = 16;
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
// Where NumberOfRvaAndSizes and the data directories start in each kind of
// optional header; PE32+ has four fields widened to 64 bits.
constexpr size_t kPe32DirectoryCountField = 92;
constexpr size_t kPe32PlusDirectoryCountField = 108;
constexpr size_t kDataDirectorySize = 8;
constexpr uint32_t kResourceDirectoryIndex = 2;
constexpr size_t kSectionHeaderSize = 40;
constexpr size_t kSectionVirtualSizeField = 8;
constexpr size_t kSectionAddressField = 12;
constexpr size_t kSectionRawSizeField = 16;
constexpr size_t kSectionRawPointerField = 20;

// The resource tree: directories of 8-byte entries, named entries first.
constexpr size_t kResourceDirectorySize = 16;
constexpr size_t kResourceNamedCountField = 12;
constexpr size_t kResourceIdCountField = 14;
constexpr size_t kResourceEntrySize = 8;
constexpr size_t kResourceDataEntrySize = 16;
constexpr uint32_t kResourceHighBit = 0x80000000;  // named / subdirectory
constexpr uint32_t kStringTableType = 6;           // RT_STRING
constexpr uint32_t kStringsPerBlock = 16;
// Ids 0..65535 fall into blocks 1..4096.
constexpr uint32_t kLastBlock = 0xFFFF / kStringsPerBlock + 1;

struct Section {
  uint32_t address;
  uint32_t extent;  // the bytes both in memory and in the file
  uint32_t raw_pointer;
};

// The file's bytes of the image's [rva, rva + size), which must lie wholly in
// one section and wholly in the file.
std::optional<std::span<const uint8_t>> MapRva(
    std::span<const uint8_t> file, const std::vector<Section>& sections,
    uint32_t rva, uint32_t size) {
  for (const Section& section : sections) {
    if (rva < section.address) continue;
    Offset into = Offset{rva} - section.address;
    if (into > section.extent || size > section.extent - into) continue;
    return Slice(file, Offset{section.raw_pointer} + into, size);
  }
  return std::nullopt;
}

struct Directory {
  size_t first_id_entry;  // offset of the first entry with a numeric id
  size_t id_count;
  size_t first_entry;  // offset of the first entry of either kind
  size_t count;
};

std::optional<Directory> ReadDirectory(std::span<const uint8_t> tree,
                                       Offset offset) {
  if (!Slice(tree, offset, kResourceDirectorySize)) return std::nullopt;
  size_t at = static_cast<size_t>(offset);
  size_t named = U16(tree, at + kResourceNamedCountField);
  size_t ids = U16(tree, at + kResourceIdCountField);
  Offset entries = offset + kResourceDirectorySize;
  if (!Slice(tree, entries, Offset{named + ids} * kResourceEntrySize)) {
    return std::nullopt;
  }
  size_t first = static_cast<size_t>(entries);
  return Directory{first + named * kResourceEntrySize, ids, first, named + ids};
}

// Checks that data holds whole length-prefixed strings, at most 16 of them.
// A block may end early, after any whole string: the rest count as empty.
bool IsWellFormedBlock(std::span<const uint8_t> data) {
  size_t at = 0;
  for (uint32_t i = 0; i < kStringsPerBlock && data.size() - at >= 2; ++i) {
    Offset length = U16(data, at);
    at += 2;
    if (length * 2 > data.size() - at) return false;
    at += static_cast<size_t>(length * 2);
  }
  return true;
}

}  // namespace

std::optional<PeStringTable> PeStringTable::Parse(
    std::span<const uint8_t> file) {
  // 1. The DOS header, and from it the PE signature and the COFF header.
  if (file.size() < kDosHeaderSize || U16(file, 0) != kDosMagic) {
    return std::nullopt;
  }
  Offset pe = U32(file, kDosPeOffsetField);
  auto signature_and_coff = Slice(file, pe, 4 + kCoffHeaderSize);
  if (!signature_and_coff || U32(*signature_and_coff, 0) != kPeSignature) {
    return std::nullopt;
  }
  auto coff = signature_and_coff->subspan(4);
  uint16_t section_count = U16(coff, kCoffSectionCountField);
  uint16_t optional_size = U16(coff, kCoffOptionalSizeField);

  // 2. The optional header, PE32 or PE32+, and its resource directory entry.
  Offset optional_offset = pe + 4 + kCoffHeaderSize;
  auto optional = Slice(file, optional_offset, optional_size);
  if (!optional || optional->size() < 2) return std::nullopt;
  size_t count_field;
  switch (U16(*optional, 0)) {
    case kPe32Magic:
      count_field = kPe32DirectoryCountField;
      break;
    case kPe32PlusMagic:
      count_field = kPe32PlusDirectoryCountField;
      break;
    default:
      return std::nullopt;
  }
  size_t entry = count_field + 4 + kResourceDirectoryIndex * kDataDirectorySize;
  if (optional->size() < entry + kDataDirectorySize ||
      U32(*optional, count_field) <= kResourceDirectoryIndex) {
    return std::nullopt;
  }
  uint32_t resource_rva = U32(*optional, entry);
  uint32_t resource_size = U32(*optional, entry + 4);
  if (resource_rva == 0 || resource_size == 0) return std::nullopt;

  // 3. The section table, which maps addresses in the image to the file.
  auto table = Slice(file, optional_offset + optional_size,
                     Offset{section_count} * kSectionHeaderSize);
  if (!table) return std::nullopt;
  std::vector<Section> sections;
  sections.reserve(section_count);
  for (size_t at = 0; at < table->size(); at += kSectionHeaderSize) {
    uint32_t virtual_size = U32(*table, at + kSectionVirtualSizeField);
    uint32_t raw_size = U32(*table, at + kSectionRawSizeField);
    // Past VirtualSize the file's bytes are not part of the section; a
    // VirtualSize of 0 is taken, as loaders do, to mean the raw size.
    uint32_t extent =
        virtual_size == 0 ? raw_size : std::min(virtual_size, raw_size);
    sections.push_back(Section{U32(*table, at + kSectionAddressField), extent,
                               U32(*table, at + kSectionRawPointerField)});
  }
  auto tree = MapRva(file, sections, resource_rva, resource_size);
  if (!tree) return std::nullopt;

  // 4. The resource tree. Its depth is fixed (type, name, language, data),
  // and each level is told by what it must point to, so a directory that
  // points back up the tree is malformed, never a loop.
  auto root = ReadDirectory(*tree, 0);
  if (!root) return std::nullopt;
  PeStringTable strings;
  std::optional<Directory> names;
  for (size_t i = 0; i < root->id_count && !names; ++i) {
    size_t at = root->first_id_entry + i * kResourceEntrySize;
    if (U32(*tree, at) != kStringTableType) continue;
    uint32_t target = U32(*tree, at + 4);
    if ((target & kResourceHighBit) == 0) return std::nullopt;
    names = ReadDirectory(*tree, target & ~kResourceHighBit);
    if (!names) return std::nullopt;
  }
  if (!names) return strings;  // a resource file without strings

  for (size_t i = 0; i < names->id_count; ++i) {
    size_t at = names->first_id_entry + i * kResourceEntrySize;
    uint32_t block = U32(*tree, at);
    if (block == 0 || block > kLastBlock) continue;  // no id lies there
    uint32_t target = U32(*tree, at + 4);
    if ((target & kResourceHighBit) == 0) return std::nullopt;
    auto languages = ReadDirectory(*tree, target & ~kResourceHighBit);
    if (!languages) return std::nullopt;
    if (languages->count == 0) continue;
    uint32_t leaf = U32(*tree, languages->first_entry + 4);
    if ((leaf & kResourceHighBit) != 0) return std::nullopt;
    auto data_entry = Slice(*tree, leaf, kResourceDataEntrySize);
    if (!data_entry) return std::nullopt;
    auto data =
        MapRva(file, sections, U32(*data_entry, 0), U32(*data_entry, 4));
    if (!data || !IsWellFormedBlock(*data)) return std::nullopt;
    strings.blocks_.push_back(Block{static_cast<uint16_t>(block), *data});
  }
  // Lookups take the first entry for a block, as the system's would.
  std::stable_sort(
      strings.blocks_.begin(), strings.blocks_.end(),
      [](const Block& a, const Block& b) { return a.block < b.block; });
  auto duplicates = std::unique(
      strings.blocks_.begin(), strings.blocks_.end(),
      [](const Block& a, const Block& b) { return a.block == b.block; });
  strings.blocks_.erase(duplicates, strings.blocks_.end());
  return strings;
}

bool PeStringTable::Find(uint16_t id, std::u16string* text) const {
  uint32_t wanted = id / kStringsPerBlock + 1;
  auto block = std::lower_bound(
      blocks_.begin(), blocks_.end(), wanted,
      [](const Block& b, uint32_t value) { return b.block < value; });
  if (block == blocks_.end() || block->block != wanted) return false;
  // Parse has checked that every string up to the block's end is whole.
  std::span<const uint8_t> data = block->data;
  size_t at = 0;
  for (uint32_t i = 0; i < id % kStringsPerBlock; ++i) {
    if (data.size() - at < 2) return false;
    at += 2 + size_t{U16(data, at)} * 2;
  }
  if (data.size() - at < 2) return false;
  size_t length = U16(data, at);
  if (length == 0) return false;
  at += 2;
  text->resize(length);
  for (size_t i = 0; i < length; ++i) {
    (*text)[i] = static_cast<char16_t>(U16(data, at + 2 * i));
  }
  return true;
}

}  // namespace nejvetsi::platform
