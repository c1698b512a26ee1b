#include "platform/pe/pe_string_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace nejvetsi::platform::pe {
namespace {

// All arithmetic on offsets and sizes taken from the file is done in 64 bits:
// the file's fields are at most 32 bits wide, so no sum of two of them can
// wrap, and every range is checked against the real size before it is read.
using Offset = uint64_t;

// Little-endian fields.
uint16_t U16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}
uint32_t U32(const uint8_t* bytes) {
  return static_cast<uint32_t>(U16(bytes)) |
         static_cast<uint32_t>(U16(bytes + 2)) << 16;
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

// The small fields of the headers and the tree are read through a window of
// this many bytes, one read of the file a window.
constexpr size_t kWindowSize = 4096;

struct FreeDeleter {
  void operator()(void* block) const { std::free(block); }
};
template <typename T>
using Owned = std::unique_ptr<T[], FreeDeleter>;

// count elements from the C library's heap, or nullptr when it has no room:
// never the exception of operator new.
template <typename T>
Owned<T> Allocate(size_t count) {
  if (count > SIZE_MAX / sizeof(T)) return nullptr;
  return Owned<T>(static_cast<T*>(std::malloc(std::max<size_t>(count, 1) *
                                              sizeof(T))));
}

class SpanSource final : public ByteSource {
 public:
  explicit SpanSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.size(); }
  bool Read(uint64_t offset, size_t count, uint8_t* out) const override {
    if (count > 0) std::memcpy(out, bytes_.data() + offset, count);
    return true;
  }

 private:
  std::span<const uint8_t> bytes_;
};

// Reads fields of the file, the small ones through a window.
class FileReader {
 public:
  explicit FileReader(const ByteSource& file)
      : file_(file), size_(file.Size()), window_(Allocate<uint8_t>(kWindowSize)) {}

  bool ok() const { return window_ != nullptr; }
  Offset size() const { return size_; }

  // Whether [offset, offset + count) lies in the file.
  bool Holds(Offset offset, Offset count) const {
    return offset <= size_ && count <= size_ - offset;
  }

  // Copies [offset, offset + count) of the file to out; false when those
  // bytes are not all in the file or cannot be read.
  bool Read(Offset offset, Offset count, uint8_t* out) {
    if (!Holds(offset, count)) return false;
    if (count > kWindowSize) {
      return file_.Read(offset, static_cast<size_t>(count), out);
    }
    if (offset < window_start_ || offset + count > window_start_ + window_length_) {
      window_start_ = offset;
      window_length_ =
          static_cast<size_t>(std::min<Offset>(kWindowSize, size_ - offset));
      if (!file_.Read(window_start_, window_length_, window_.get())) {
        window_length_ = 0;
        return false;
      }
    }
    if (count > 0) {
      std::memcpy(out, window_.get() + (offset - window_start_),
                  static_cast<size_t>(count));
    }
    return true;
  }

 private:
  const ByteSource& file_;
  const Offset size_;
  Owned<uint8_t> window_;
  Offset window_start_ = 0;
  size_t window_length_ = 0;
};

struct Section {
  uint32_t address;
  uint32_t extent;  // the bytes both in memory and in the file, never 0
  uint32_t raw_pointer;
};

// The sections that hold bytes of the file, in address order. A linker lays
// them out one after the other; a table out of order or with sections that
// overlap is refused, which keeps every address in at most one section and
// the look-up of one a binary search.
class SectionMap {
 public:
  bool Read(FileReader& file, Offset table, uint16_t count) {
    if (!file.Holds(table, Offset{count} * kSectionHeaderSize)) return false;
    sections_ = Allocate<Section>(count);
    if (!sections_) return false;
    Offset previous_end = 0;
    for (uint16_t i = 0; i < count; ++i) {
      uint8_t header[kSectionHeaderSize];
      if (!file.Read(table + Offset{i} * kSectionHeaderSize, sizeof header,
                     header)) {
        return false;
      }
      const uint32_t virtual_size = U32(header + kSectionVirtualSizeField);
      const uint32_t raw_size = U32(header + kSectionRawSizeField);
      // Past VirtualSize the file's bytes are not part of the section; a
      // VirtualSize of 0 is taken, as loaders do, to mean the raw size.
      const uint32_t extent =
          virtual_size == 0 ? raw_size : std::min(virtual_size, raw_size);
      if (extent == 0) continue;  // nothing of it lies in the file
      const Section section{U32(header + kSectionAddressField), extent,
                            U32(header + kSectionRawPointerField)};
      if (section.address < previous_end) return false;
      previous_end = Offset{section.address} + extent;
      sections_[count_++] = section;
    }
    return true;
  }

  // The file offset of the image's [rva, rva + size), which must lie wholly
  // in one section and wholly in the file.
  std::optional<Offset> Map(const FileReader& file, uint32_t rva,
                            uint32_t size) const {
    const Section* first = sections_.get();
    const Section* after = std::upper_bound(
        first, first + count_, rva,
        [](uint32_t value, const Section& s) { return value < s.address; });
    if (after == first) return std::nullopt;
    const Section& section = after[-1];
    const Offset into = Offset{rva} - section.address;
    if (into > section.extent || size > section.extent - into) {
      return std::nullopt;
    }
    const Offset offset = Offset{section.raw_pointer} + into;
    if (!file.Holds(offset, size)) return std::nullopt;
    return offset;
  }

 private:
  Owned<Section> sections_;
  size_t count_ = 0;
};

// The resource tree, [offset, offset + size) of the file; the tree's own
// offsets count from its start.
struct Tree {
  Offset offset;
  Offset size;
};

struct Directory {
  Offset first_id_entry;  // tree offset of the first entry with a numeric id
  size_t id_count;
  Offset first_entry;  // tree offset of the first entry of either kind
  size_t count;
};

std::optional<Directory> ReadDirectory(FileReader& file, const Tree& tree,
                                       Offset at) {
  uint8_t header[kResourceDirectorySize];
  if (at > tree.size || kResourceDirectorySize > tree.size - at ||
      !file.Read(tree.offset + at, sizeof header, header)) {
    return std::nullopt;
  }
  const size_t named = U16(header + kResourceNamedCountField);
  const size_t ids = U16(header + kResourceIdCountField);
  const Offset entries = at + kResourceDirectorySize;
  if (Offset{named + ids} * kResourceEntrySize > tree.size - entries) {
    return std::nullopt;
  }
  return Directory{entries + named * kResourceEntrySize, ids, entries,
                   named + ids};
}

// The two fields of the entry at tree offset at, which ReadDirectory has
// checked lies in the tree.
bool ReadEntry(FileReader& file, const Tree& tree, Offset at, uint32_t* id,
               uint32_t* target) {
  uint8_t entry[kResourceEntrySize];
  if (!file.Read(tree.offset + at, sizeof entry, entry)) return false;
  *id = U32(entry);
  *target = U32(entry + 4);
  return true;
}

// Units of a block in the file's byte order, turned into the host's in place.
void ToHostUnits(char16_t* units, size_t count) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(units);
  for (size_t i = 0; i < count; ++i) {
    const uint16_t unit = U16(bytes + 2 * i);
    units[i] = static_cast<char16_t>(unit);
  }
}

// The units of a block up to the end of its 16th string, or nothing when a
// string runs past the block. A block may end early, after any whole string:
// the rest count as empty.
std::optional<uint32_t> UsedUnits(const char16_t* units, uint32_t count) {
  uint32_t at = 0;
  for (uint32_t i = 0; i < kStringsPerBlock && at < count; ++i) {
    const uint32_t length = units[at++];
    if (length > count - at) return std::nullopt;
    at += length;
  }
  return at;
}

}  // namespace

PeStringTable::PeStringTable(PeStringTable&& other) noexcept
    : blocks_(std::exchange(other.blocks_, nullptr)),
      block_count_(std::exchange(other.block_count_, 0)),
      units_(std::exchange(other.units_, nullptr)) {}

PeStringTable& PeStringTable::operator=(PeStringTable&& other) noexcept {
  if (this != &other) {
    std::free(blocks_);
    std::free(units_);
    blocks_ = std::exchange(other.blocks_, nullptr);
    block_count_ = std::exchange(other.block_count_, 0);
    units_ = std::exchange(other.units_, nullptr);
  }
  return *this;
}

PeStringTable::~PeStringTable() {
  std::free(blocks_);
  std::free(units_);
}

std::optional<PeStringTable> PeStringTable::Parse(
    std::span<const uint8_t> file) {
  return Parse(SpanSource(file));
}

std::optional<PeStringTable> PeStringTable::Parse(const ByteSource& source) {
  FileReader file(source);
  if (!file.ok()) return std::nullopt;

  // 1. The DOS header, and from it the PE signature and the COFF header.
  uint8_t dos[kDosHeaderSize];
  if (!file.Read(0, sizeof dos, dos) || U16(dos) != kDosMagic) {
    return std::nullopt;
  }
  const Offset pe = U32(dos + kDosPeOffsetField);
  uint8_t signature_and_coff[4 + kCoffHeaderSize];
  if (!file.Read(pe, sizeof signature_and_coff, signature_and_coff) ||
      U32(signature_and_coff) != kPeSignature) {
    return std::nullopt;
  }
  const uint8_t* coff = signature_and_coff + 4;
  const uint16_t section_count = U16(coff + kCoffSectionCountField);
  const uint16_t optional_size = U16(coff + kCoffOptionalSizeField);

  // 2. The optional header, PE32 or PE32+, and its resource directory entry.
  const Offset optional = pe + 4 + kCoffHeaderSize;
  uint8_t magic[2];
  if (!file.Holds(optional, optional_size) || optional_size < 2 ||
      !file.Read(optional, sizeof magic, magic)) {
    return std::nullopt;
  }
  size_t count_field;
  switch (U16(magic)) {
    case kPe32Magic:
      count_field = kPe32DirectoryCountField;
      break;
    case kPe32PlusMagic:
      count_field = kPe32PlusDirectoryCountField;
      break;
    default:
      return std::nullopt;
  }
  const size_t entry =
      count_field + 4 + kResourceDirectoryIndex * kDataDirectorySize;
  uint8_t count_bytes[4];
  uint8_t resource_entry[kDataDirectorySize];
  if (optional_size < entry + kDataDirectorySize ||
      !file.Read(optional + count_field, sizeof count_bytes, count_bytes) ||
      U32(count_bytes) <= kResourceDirectoryIndex ||
      !file.Read(optional + entry, sizeof resource_entry, resource_entry)) {
    return std::nullopt;
  }
  const uint32_t resource_rva = U32(resource_entry);
  const uint32_t resource_size = U32(resource_entry + 4);
  if (resource_rva == 0 || resource_size == 0) return std::nullopt;

  // 3. The section table, which maps addresses in the image to the file.
  SectionMap sections;
  if (!sections.Read(file, optional + optional_size, section_count)) {
    return std::nullopt;
  }
  const auto tree_offset = sections.Map(file, resource_rva, resource_size);
  if (!tree_offset) return std::nullopt;
  const Tree tree{*tree_offset, resource_size};

  // 4. The resource tree. Its depth is fixed (type, name, language, data),
  // and each level is told by what it must point to, so a directory that
  // points back up the tree is malformed, never a loop.
  const auto root = ReadDirectory(file, tree, 0);
  if (!root) return std::nullopt;
  PeStringTable strings;
  std::optional<Directory> names;
  for (size_t i = 0; i < root->id_count && !names; ++i) {
    uint32_t type, target;
    if (!ReadEntry(file, tree, root->first_id_entry + i * kResourceEntrySize,
                   &type, &target)) {
      return std::nullopt;
    }
    if (type != kStringTableType) continue;
    if ((target & kResourceHighBit) == 0) return std::nullopt;
    names = ReadDirectory(file, tree, target & ~kResourceHighBit);
    if (!names) return std::nullopt;
  }
  if (!names || names->id_count == 0) return strings;  // no strings

  // 5. Where each block lies. Look-ups take the first entry for a block, as
  // the system's would, so a later one is passed over unread.
  Owned<Block> blocks =
      Allocate<Block>(std::min<size_t>(names->id_count, kLastBlock));
  if (!blocks) return std::nullopt;
  size_t block_count = 0;
  // One bit a block; a kilobyte or less on the stack, which may be small.
  uint32_t seen[kLastBlock / 32 + 1] = {};
  Offset total_bytes = 0;
  for (size_t i = 0; i < names->id_count; ++i) {
    uint32_t block, target;
    if (!ReadEntry(file, tree, names->first_id_entry + i * kResourceEntrySize,
                   &block, &target)) {
      return std::nullopt;
    }
    if (block == 0 || block > kLastBlock) continue;  // no id lies there
    if ((seen[block / 32] >> (block % 32) & 1) != 0) continue;
    if ((target & kResourceHighBit) == 0) return std::nullopt;
    const auto languages =
        ReadDirectory(file, tree, target & ~kResourceHighBit);
    if (!languages) return std::nullopt;
    if (languages->count == 0) continue;
    uint32_t language, leaf;
    if (!ReadEntry(file, tree, languages->first_entry, &language, &leaf) ||
        (leaf & kResourceHighBit) != 0) {
      return std::nullopt;
    }
    uint8_t data_entry[kResourceDataEntrySize];
    if (leaf > tree.size || kResourceDataEntrySize > tree.size - leaf ||
        !file.Read(tree.offset + leaf, sizeof data_entry, data_entry)) {
      return std::nullopt;
    }
    const uint32_t data_size = U32(data_entry + 4);
    const auto data = sections.Map(file, U32(data_entry), data_size);
    if (!data) return std::nullopt;
    // Blocks that share bytes could claim far more memory than the file
    // holds; a file made by a linker has each block's bytes once.
    total_bytes += data_size;
    if (total_bytes > file.size() || total_bytes / 2 > UINT32_MAX) {
      return std::nullopt;
    }
    seen[block / 32] |= uint32_t{1} << (block % 32);
    blocks[block_count++] =
        Block{*data, 0, data_size / 2, static_cast<uint16_t>(block)};
  }

  // 6. The blocks' texts, checked and kept in the host's byte order.
  Owned<char16_t> units =
      Allocate<char16_t>(static_cast<size_t>(total_bytes / 2));
  if (!units) return std::nullopt;
  uint32_t next = 0;
  for (size_t i = 0; i < block_count; ++i) {
    Block& block = blocks[i];
    char16_t* start = units.get() + next;
    if (!file.Read(block.file_offset, Offset{block.count} * 2,
                   reinterpret_cast<uint8_t*>(start))) {
      return std::nullopt;
    }
    ToHostUnits(start, block.count);
    const auto used = UsedUnits(start, block.count);
    if (!used) return std::nullopt;
    block.first = next;
    block.count = *used;
    next += *used;
  }
  std::sort(blocks.get(), blocks.get() + block_count,
            [](const Block& a, const Block& b) { return a.block < b.block; });
  strings.blocks_ = blocks.release();
  strings.block_count_ = block_count;
  strings.units_ = units.release();
  return strings;
}

bool PeStringTable::Find(uint16_t id, std::u16string_view* text) const {
  const uint32_t wanted = id / kStringsPerBlock + 1;
  const Block* first = blocks_;
  const Block* end = first + block_count_;
  const Block* block = std::lower_bound(
      first, end, wanted,
      [](const Block& b, uint32_t value) { return b.block < value; });
  if (block == end || block->block != wanted) return false;
  // Parse has checked that every string up to the block's end is whole.
  const char16_t* units = units_ + block->first;
  uint32_t at = 0;
  for (uint32_t i = 0; i < id % kStringsPerBlock; ++i) {
    if (at >= block->count) return false;
    at += 1 + units[at];
  }
  if (at >= block->count) return false;
  const uint32_t length = units[at];
  if (length == 0) return false;
  *text = std::u16string_view(units + at + 1, length);
  return true;
}

}  // namespace nejvetsi::platform::pe
