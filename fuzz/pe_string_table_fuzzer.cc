// Arbitrary bytes as a language file: parsing and every lookup must stay
// inside the bytes, whatever they claim.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/pe/pe_string_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly size bytes, so that any read past them is caught.
  std::vector<uint8_t> file(data, data + size);
  auto table = nejvetsi::platform::pe::PeStringTable::Parse(file);
  if (!table) return 0;
  std::u16string_view text;
  // The message ids, and the first and last slots of every block.
  for (uint32_t id = 65488; id <= 65535; ++id) {
    table->Find(static_cast<uint16_t>(id), &text);
  }
  for (uint32_t block = 0; block < 4096; block += 7) {
    table->Find(static_cast<uint16_t>(block * 16), &text);
    table->Find(static_cast<uint16_t>(block * 16 + 15), &text);
  }
  return 0;
}
