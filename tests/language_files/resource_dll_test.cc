#include "make_language_file/resource_dll.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/pe/pe_string_table.h"

namespace nejvetsi::language_file {
namespace {

// Reads a little-endian field: the bytes 50 45 00 00 give 0x4550. at() throws past the end, so a
// file cut short fails the test instead of being read out of bounds.
uint32_t U32(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint32_t>(bytes.at(at) | bytes.at(at + 1) << 8 |
                               bytes.at(at + 2) << 16 | bytes.at(at + 3) << 24);
}
uint16_t U16(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint16_t>(bytes.at(at) | bytes.at(at + 1) << 8);
}

// The text the project's own reader finds, or "<none>".
std::u16string Lookup(const platform::pe::PeStringTable& table, uint16_t id) {
  std::u16string_view text = u"<none>";
  table.Find(id, &text);
  return std::u16string(text);
}

TEST(ResourceDllTest, EveryStringReadsBackInEveryPartOfEveryBlock) {
  std::map<uint16_t, std::u16string> strings;
  // Both ends of the id range, each slot of one block, and a long text.
  for (uint16_t id : {0, 1, 15, 16, 31, 4096, 65504, 65519, 65520, 65535}) {
    strings[id] = u"text " + std::u16string(1, char16_t(u'a' + id % 26));
  }
  strings[100] = std::u16string(3000, u'ř');
  strings[101] = u"pár \U0001F600\r\n";
  const std::vector<uint8_t> dll = WriteResourceDll({{0x405, strings}});
  auto table = platform::pe::PeStringTable::Parse(dll);
  ASSERT_TRUE(table);
  for (uint32_t id = 0; id <= 0xFFFF; ++id) {
    auto found = strings.find(static_cast<uint16_t>(id));
    EXPECT_EQ(Lookup(*table, static_cast<uint16_t>(id)),
              found == strings.end() ? u"<none>" : found->second)
        << id;
  }
}

TEST(ResourceDllTest, IsAResourceOnlyDllAsTheLoaderMapsIt) {
  const std::vector<uint8_t> dll =
      WriteResourceDll({{0x405, {{65527, u"Neplatný číselný vstup"}}},
                        {0x409, {{65527, u"Invalid numeric input"}}}});
  ASSERT_EQ(U16(dll, 0), 0x5A4D);  // MZ
  const uint32_t pe = U32(dll, 0x3C);
  ASSERT_EQ(U32(dll, pe), 0x00004550u);  // PE\0\0
  const size_t coff = pe + 4, optional = coff + 20;
  EXPECT_EQ(U16(dll, coff), 0x14C);                 // i386
  EXPECT_EQ(U16(dll, coff + 18) & 0x2002, 0x2002);  // an image, a DLL
  EXPECT_EQ(U16(dll, optional), 0x10B);             // PE32
  EXPECT_EQ(U32(dll, optional + 16), 0u);           // no entry point
  const uint32_t section_alignment = U32(dll, optional + 32);
  const uint32_t file_alignment = U32(dll, optional + 36);
  const uint32_t headers_size = U32(dll, optional + 60);
  EXPECT_EQ(section_alignment, 0x1000u);
  EXPECT_EQ(file_alignment, 0x200u);
  EXPECT_EQ(headers_size % file_alignment, 0u);
  // The one section: where the resource directory points, aligned, in the
  // file, and within SizeOfImage.
  const size_t section = optional + U16(dll, coff + 16);
  ASSERT_EQ(U16(dll, coff + 2), 1);
  EXPECT_EQ(std::string(dll.begin() + static_cast<ptrdiff_t>(section),
                        dll.begin() + static_cast<ptrdiff_t>(section) + 6),
            std::string(".rsrc\0", 6));
  const uint32_t virtual_size = U32(dll, section + 8);
  const uint32_t address = U32(dll, section + 12);
  const uint32_t raw_size = U32(dll, section + 16);
  const uint32_t raw_pointer = U32(dll, section + 20);
  EXPECT_EQ(U32(dll, optional + 96 + 2 * 8), address);
  EXPECT_EQ(U32(dll, optional + 96 + 2 * 8 + 4), virtual_size);
  EXPECT_EQ(address % section_alignment, 0u);
  EXPECT_EQ(raw_pointer % file_alignment, 0u);
  EXPECT_EQ(raw_size % file_alignment, 0u);
  EXPECT_GE(raw_size, virtual_size);
  EXPECT_EQ(raw_pointer + raw_size, dll.size());
  EXPECT_GE(raw_pointer, headers_size);
  EXPECT_EQ(U32(dll, optional + 56),  // SizeOfImage
            address + (virtual_size + section_alignment - 1) /
                          section_alignment * section_alignment);
  // Two languages of one block: the first (0x405) is the one read.
  auto table = platform::pe::PeStringTable::Parse(dll);
  ASSERT_TRUE(table);
  EXPECT_EQ(Lookup(*table, 65527), u"Neplatný číselný vstup");
  // The same tables give the same bytes.
  EXPECT_EQ(dll,
            WriteResourceDll({{0x409, {{65527, u"Invalid numeric input"}}},
                              {0x405, {{65527, u"Neplatný číselný vstup"}}}}));
}

TEST(ResourceDllTest, NoStringsIsStillAResourceFile) {
  const std::vector<uint8_t> dll = WriteResourceDll({});
  auto table = platform::pe::PeStringTable::Parse(dll);
  ASSERT_TRUE(table);
  EXPECT_EQ(Lookup(*table, 65527), u"<none>");
}

}  // namespace
}  // namespace nejvetsi::language_file
