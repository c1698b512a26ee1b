#include "platform/pe/pe_string_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

#include "resources/pe_image_builder.h"

namespace nejvetsi::platform::pe {
namespace {

using test_support::BuildPeImage;
using test_support::PeImage;

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The text Find gives, or "<none>" when it gives none.
std::u16string Lookup(const PeStringTable& table, uint16_t id) {
  std::u16string_view text = u"<none>";
  table.Find(id, &text);
  return std::u16string(text);
}

bool HaveResourceTools() { return NEJVETSI_TEST_RESOURCE_DIR[0] != '\0'; }

std::vector<uint8_t> ResourceDll(const std::string& name) {
  return ReadFile(std::string(NEJVETSI_TEST_RESOURCE_DIR) + "/" + name);
}

// Ids that probe every part of a block, and several blocks.
const std::vector<uint16_t> kProbeIds = {0,     1,     15,    16,    17,
                                         31,    32,    65504, 65510, 65519,
                                         65520, 65521, 65527, 65533, 65535};

TEST(PeStringTableTest, ReadsTheFileThatWindresAndLdMake) {
  if (!HaveResourceTools()) GTEST_SKIP() << "no windres/ld: no real DLLs";
  std::vector<uint8_t> dll = ResourceDll("czech.dll");
  auto table = PeStringTable::Parse(dll);
  ASSERT_TRUE(table);
  EXPECT_EQ(Lookup(*table, 65527), u"Neplatný číselný vstup");
  EXPECT_EQ(Lookup(*table, 65520), u"Nedostatek paměti");
  EXPECT_EQ(Lookup(*table, 65521), u"Chyba vstupu/výstupu %d");
  EXPECT_EQ(Lookup(*table, 65535), u"Neplatná operace s ukazatelem");
  // Line ends inside a text, and a character beyond 16 bits as a pair.
  EXPECT_EQ(Lookup(*table, 65510),
            u"Výjimka %s v modulu %s na %p.\r\n%s%s\r\n");
  EXPECT_EQ(Lookup(*table, 16), u"Žluťoučký kůň úpěl ďábelské ódy \U0001F600");
  // Left out of the script, in a block that exists and in one that does not.
  EXPECT_EQ(Lookup(*table, 65533), u"<none>");
  EXPECT_EQ(Lookup(*table, 65519), u"<none>");
  EXPECT_EQ(Lookup(*table, 17), u"<none>");
  EXPECT_EQ(Lookup(*table, 0), u"<none>");
}

TEST(PeStringTableTest, TakesTheFirstLanguageOfABlock) {
  if (!HaveResourceTools()) GTEST_SKIP() << "no windres/ld: no real DLLs";
  std::vector<uint8_t> dll = ResourceDll("two_languages.dll");
  auto table = PeStringTable::Parse(dll);
  ASSERT_TRUE(table);
  EXPECT_EQ(Lookup(*table, 65527), u"Neplatný číselný vstup (čeština)");
}

TEST(PeStringTableTest, ReadsPe32AndPe32PlusAlike) {
  const std::map<uint16_t, std::u16string> strings = {
      {0, u"first"}, {15, u"last of block 1"}, {16, u"č"}, {65535, u"top"}};
  for (bool pe32_plus : {false, true}) {
    SCOPED_TRACE(pe32_plus ? "PE32+" : "PE32");
    PeImage image = BuildPeImage(strings, pe32_plus);
    auto table = PeStringTable::Parse(image.bytes);
    ASSERT_TRUE(table);
    for (uint16_t id : kProbeIds) {
      auto it = strings.find(id);
      EXPECT_EQ(Lookup(*table, id),
                it == strings.end() ? u"<none>" : it->second)
          << id;
    }
  }
}

TEST(PeStringTableTest, AResourceFileWithoutStringsParsesAndHoldsNone) {
  PeImage image = BuildPeImage({{1, u"one"}});
  image.Put32(image.type_entry, 16);  // RT_VERSION: no string table left
  auto table = PeStringTable::Parse(image.bytes);
  ASSERT_TRUE(table);
  EXPECT_EQ(Lookup(*table, 1), u"<none>");
}

TEST(PeStringTableTest, ABlockMayEndAfterAnyWholeString) {
  PeImage image = BuildPeImage({{16, u"ab"}, {17, u"cd"}});
  // Cut the block after its second string: 4 + 4 bytes and two lengths.
  image.Put32(image.data_entries[0] + 4, 2 + 4 + 2 + 4);
  auto table = PeStringTable::Parse(image.bytes);
  ASSERT_TRUE(table);
  EXPECT_EQ(Lookup(*table, 16), u"ab");
  EXPECT_EQ(Lookup(*table, 17), u"cd");
  EXPECT_EQ(Lookup(*table, 18), u"<none>");
  EXPECT_EQ(Lookup(*table, 31), u"<none>");
}

// Each case breaks one field of a good image; none may parse, and none may
// read a byte outside the file (the sanitizer build checks that).
TEST(PeStringTableTest, PassesOverHostileFiles) {
  using Break = std::function<void(PeImage&)>;
  static constexpr uint32_t kSub = 0x80000000u;  // no capture needed
  const std::vector<std::pair<const char*, Break>> cases = {
      {"no MZ", [](PeImage& f) { f.Put16(0, 0x5A4E); }},
      {"PE offset past the end",
       [](PeImage& f) { f.Put32(PeImage::kPeOffsetField, 0xFFFFFFF0); }},
      {"PE offset at the very end",
       [](PeImage& f) {
         f.Put32(PeImage::kPeOffsetField,
                 static_cast<uint32_t>(f.bytes.size()));
       }},
      {"no PE signature",
       [](PeImage& f) { f.Put32(PeImage::kSignature, 0x00014550); }},
      {"unknown optional magic",
       [](PeImage& f) { f.Put16(f.magic_field, 0x107); }},
      {"optional header too small for the resource entry",
       [](PeImage& f) { f.Put16(f.optional_size_field, 100); }},
      {"optional header past the end",
       [](PeImage& f) { f.Put16(f.optional_size_field, 0xFFFF); }},
      {"two data directories only",
       [](PeImage& f) { f.Put32(f.directory_count_field, 2); }},
      {"no resource directory",
       [](PeImage& f) { f.Put32(f.resource_rva_field, 0); }},
      {"empty resource directory",
       [](PeImage& f) { f.Put32(f.resource_size_field, 0); }},
      {"resources in no section",
       [](PeImage& f) { f.Put32(f.resource_rva_field, 0x9000); }},
      {"resource size beyond the section",
       [](PeImage& f) { f.Put32(f.resource_size_field, 0xFFFFFFFF); }},
      {"section table past the end",
       [](PeImage& f) { f.Put16(f.section_count_field, 0xFFFF); }},
      {"no sections", [](PeImage& f) { f.Put16(f.section_count_field, 0); }},
      {"section data past the end",
       [](PeImage& f) { f.Put32(f.section_header + 20, 0xFFFFFE00); }},
      {"section raw size beyond the file",
       [](PeImage& f) {
         f.Put32(f.section_header + 8, 0);
         f.Put32(f.section_header + 16, 0x7FFFFFFF);
         f.Put32(f.resource_size_field, 0x7FFFFFFF);
       }},
      {"section address near the top of the address space",
       [](PeImage& f) {
         f.Put32(f.section_header + 12, 0xFFFFFFF0);
         f.Put32(f.resource_rva_field, 0xFFFFFFF0);
       }},
      {"root entry count beyond the tree",
       [](PeImage& f) { f.Put16(f.root + 14, 0xFFFF); }},
      {"root named count beyond the tree",
       [](PeImage& f) { f.Put16(f.root + 12, 0xFFFF); }},
      {"string type not a directory",
       [](PeImage& f) {
         f.Put32(f.type_entry + 4, f.TreeOffset(f.name_directory));
       }},
      {"string type directory past the tree",
       [](PeImage& f) { f.Put32(f.type_entry + 4, kSub | 0x7FFFFFFF); }},
      {"name entry count beyond the tree",
       [](PeImage& f) { f.Put16(f.name_directory + 14, 0xFFFF); }},
      {"name entry back to the root (a loop)",
       [](PeImage& f) { f.Put32(f.name_entries[0] + 4, kSub | 0); }},
      {"name entry to itself (a loop)",
       [](PeImage& f) {
         f.Put32(f.name_entries[0] + 4, kSub | f.TreeOffset(f.name_directory));
       }},
      {"name entry not a directory",
       [](PeImage& f) {
         f.Put32(f.name_entries[0] + 4, f.TreeOffset(f.data_entries[0]));
       }},
      {"language entry a directory (a loop)",
       [](PeImage& f) {
         f.Put32(f.language_directories[0] + 20,
                 kSub | f.TreeOffset(f.language_directories[0]));
       }},
      {"data entry past the tree",
       [](PeImage& f) { f.Put32(f.language_directories[0] + 20, 0x7FFFFFF0); }},
      {"data huge",
       [](PeImage& f) { f.Put32(f.data_entries[0] + 4, 0xFFFFFFFF); }},
      {"data in no section",
       [](PeImage& f) { f.Put32(f.data_entries[0], 0x100); }},
      {"data across the section's end",
       [](PeImage& f) {
         f.Put32(f.data_entries[0],
                 PeImage::kSectionAddress + f.TreeOffset(f.block_data[0]) + 8);
         f.Put32(f.data_entries[0] + 4, 0x10000);
       }},
      {"data address wrapping round",
       [](PeImage& f) { f.Put32(f.data_entries[0], 0xFFFFFFFF); }},
      {"string longer than its block",
       [](PeImage& f) { f.Put16(f.block_data[0], 0xFFFF); }},
      {"block cut inside a string",
       [](PeImage& f) { f.Put32(f.data_entries[0] + 4, 5); }},
      // Id 0's empty string, then "one" without its last unit.
      {"block cut one unit inside its last string",
       [](PeImage& f) { f.Put32(f.data_entries[0] + 4, 2 + 2 + 3 * 2 - 2); }},
  };
  const PeImage good = BuildPeImage({{1, u"one"}, {20, u"twenty"}});
  ASSERT_TRUE(PeStringTable::Parse(good.bytes));
  for (const auto& [name, breaks] : cases) {
    PeImage image = good;
    breaks(image);
    EXPECT_FALSE(PeStringTable::Parse(image.bytes)) << name;
  }
}

// A file cut anywhere either does not parse or gives exactly the texts of the
// whole file: no cut can make a text up.
TEST(PeStringTableTest, CutFilesNeverInventTexts) {
  std::vector<std::vector<uint8_t>> files = {
      BuildPeImage({{1, u"one"}, {65527, u"vstup"}}).bytes,
      BuildPeImage({{1, u"one"}, {65527, u"vstup"}}, true).bytes};
  if (HaveResourceTools()) files.push_back(ResourceDll("czech.dll"));
  for (const std::vector<uint8_t>& whole : files) {
    auto full = PeStringTable::Parse(whole);
    ASSERT_TRUE(full);
    EXPECT_FALSE(PeStringTable::Parse(std::span<const uint8_t>()));
    for (size_t size = 0; size < whole.size(); ++size) {
      // An exact-size copy, so that the sanitizer sees any read past the cut.
      std::vector<uint8_t> cut(whole.begin(),
                               whole.begin() + static_cast<ptrdiff_t>(size));
      auto table = PeStringTable::Parse(cut);
      if (!table) continue;
      for (uint16_t id : kProbeIds) {
        ASSERT_EQ(Lookup(*table, id), Lookup(*full, id)) << size << " " << id;
      }
    }
  }
}

// Every byte of the headers and the tree set to values that stand for
// "large", "zero" and "directory bit": no crash, no read outside the file
// (the sanitizer build sees those), and what Find answers keeps its promise:
// a text it finds is not empty and fits in the file, and one it does not
// find leaves the text alone. Some breaks must leave a file that still
// parses and some one that does not, or the loop has tested nothing.
TEST(PeStringTableTest, SurvivesEveryByteBroken) {
  std::vector<uint8_t> whole = BuildPeImage({{1, u"one"}, {65527, u"x"}}).bytes;
  if (HaveResourceTools()) whole = ResourceDll("czech.dll");
  size_t parsed = 0;
  size_t rejected = 0;
  for (size_t at = 0; at < whole.size(); ++at) {
    for (uint8_t value : {0x00, 0x7F, 0x80, 0xFF}) {
      std::vector<uint8_t> broken = whole;
      broken[at] = value;
      auto table = PeStringTable::Parse(broken);
      if (!table) {
        ++rejected;
        continue;
      }
      ++parsed;
      for (uint16_t id : kProbeIds) {
        std::u16string_view text = u"<untouched>";
        if (table->Find(id, &text)) {
          ASSERT_FALSE(text.empty()) << at << " " << int{value} << " " << id;
          ASSERT_LE(text.size() * sizeof(char16_t), broken.size())
              << at << " " << int{value} << " " << id;
        } else {
          ASSERT_EQ(text, u"<untouched>")
              << at << " " << int{value} << " " << id;
        }
      }
    }
  }
  EXPECT_GT(parsed, 0u);
  EXPECT_GT(rejected, 0u);
}

TEST(PeStringTableTest, ReadsTheMostSectionsAndBlocksAFileHolds) {
  const std::vector<uint8_t> file =
      test_support::BuildCrowdedPeImage(0xFFFF, 0xFFFF, false);
  auto table = PeStringTable::Parse(file);
  ASSERT_TRUE(table);
  EXPECT_EQ(Lookup(*table, 0), u"b000");
  EXPECT_EQ(Lookup(*table, 1), u"<none>");
  EXPECT_EQ(Lookup(*table, 16 * 0xABC), u"babc");
  EXPECT_EQ(Lookup(*table, 65520), u"bfff");
  EXPECT_EQ(Lookup(*table, 65535), u"<none>");
}

TEST(PeStringTableTest, RefusesSectionsThatOverlap) {
  EXPECT_FALSE(PeStringTable::Parse(
      test_support::BuildCrowdedPeImage(0xFFFF, 0xFFFF, true)));
  // Out of address order: the first two sections swapped.
  PeImage image = BuildPeImage({{1, u"one"}});
  ASSERT_TRUE(PeStringTable::Parse(image.bytes));
  image.Put16(image.section_count_field, 2);
  image.Put16(image.section_header + 40 + 8, 0x10);    // VirtualSize
  image.Put32(image.section_header + 40 + 12, 0x100);  // below .rsrc
  image.Put32(image.section_header + 40 + 16, 0x10);   // raw size
  // The second header lies where the tree starts in the builder's layout
  // only when the headers fill the first 0x200 bytes; they do not.
  ASSERT_LT(image.section_header + 80, PeImage::kSectionRaw);
  EXPECT_FALSE(PeStringTable::Parse(image.bytes));
  image.Put32(image.section_header + 40 + 12, 0x9000);  // above it: in order
  EXPECT_TRUE(PeStringTable::Parse(image.bytes));
}

// A source that fails every read from the nth on, and counts the bytes asked.
class FailingSource final : public ByteSource {
 public:
  FailingSource(std::span<const uint8_t> bytes, int good_reads)
      : bytes_(bytes), good_reads_(good_reads) {}
  uint64_t Size() const override { return bytes_.size(); }
  bool Read(uint64_t offset, size_t count, uint8_t* out) const override {
    EXPECT_LE(offset + count, bytes_.size());
    bytes_read_ += count;
    if (reads_++ >= good_reads_) return false;
    std::copy_n(bytes_.begin() + static_cast<ptrdiff_t>(offset), count, out);
    return true;
  }
  int reads() const { return reads_; }
  uint64_t bytes_read() const { return bytes_read_; }

 private:
  std::span<const uint8_t> bytes_;
  int good_reads_;
  mutable int reads_ = 0;
  mutable uint64_t bytes_read_ = 0;
};

TEST(PeStringTableTest, AFailedReadAnywhereMeansNoTable) {
  const std::vector<uint8_t> file =
      BuildPeImage({{1, u"one"}, {20, u"twenty"}, {65527, u"vstup"}}).bytes;
  FailingSource all(file, 1 << 30);
  ASSERT_TRUE(PeStringTable::Parse(all));
  for (int good = 0; good < all.reads(); ++good) {
    EXPECT_FALSE(PeStringTable::Parse(FailingSource(file, good))) << good;
  }
}

TEST(PeStringTableTest, ReadsOnlyWhatALookUpNeeds) {
  // A small resource file at the start of a large one: the bytes after it
  // are never asked for.
  std::vector<uint8_t> file = BuildPeImage({{65527, u"vstup"}}).bytes;
  const size_t image_size = file.size();
  file.resize(64 << 20, 0xA5);
  FailingSource source(file, 1 << 30);
  auto table = PeStringTable::Parse(source);
  ASSERT_TRUE(table);
  EXPECT_EQ(Lookup(*table, 65527), u"vstup");
  EXPECT_LE(source.bytes_read(), 2 * image_size + 4096);
}

}  // namespace
}  // namespace nejvetsi::platform::pe
