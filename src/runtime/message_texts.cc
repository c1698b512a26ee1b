#include "runtime/message_texts.h"

#include <array>
#include <cstddef>
#include <iterator>

#include "runtime/resource_module.h"

namespace nejvetsi::runtime {
namespace {

struct MessageText {
  uint16_t id;
  std::u16string_view text;
};

// Ordered by id.
constexpr MessageText kMessageTexts[] = {
    {65441, u"Invalid file name - %s"},
    {65488, u"Invalid variant operation"},
    {65489, u"Invalid argument"},
    {65490, u"External exception %x"},
    {65491, u"Assertion failed"},
    {65492, u"Interface not supported"},
    {65493, u"Exception in safecall method"},
    {65494, u"Object lock not owned"},
    {65495, u"Monitor support function not initialized"},
    {65498, u"Access violation at address %p in module '%s'. %s of address %p"},
    {65504, u"Invalid class typecast"},
    {65505, u"Access violation at address %p. %s of address %p"},
    {65506, u"Access violation"},
    {65507, u"Stack overflow"},
    {65508, u"Control-C hit"},
    {65509, u"Privileged instruction"},
    {65510, u"Exception %s in module %s at %p.\r\n%s%s\r\n"},
    {65511, u"Application Error"},
    {65514, u"Variant method calls not supported"},
    {65515, u"Read"},
    {65516, u"Write"},
    {65517, u"Error creating variant or safe array"},
    {65518, u"Variant or safe array index out of bounds"},
    {65519, u"Invalid variant type conversion"},
    {65520, u"Out of memory"},
    {65521, u"I/O error %d"},
    {65522, u"File not found"},
    {65523, u"Too many open files"},
    {65524, u"File access denied"},
    {65525, u"Read beyond end of file"},
    {65526, u"Disk full"},
    {65527, u"Invalid numeric input"},
    {65528, u"Division by zero"},
    {65529, u"Range check error"},
    {65530, u"Integer overflow"},
    {65531, u"Invalid floating point operation"},
    {65532, u"Floating point division by zero"},
    {65533, u"Floating point overflow"},
    {65534, u"Floating point underflow"},
    {65535, u"Invalid pointer operation"},
};

// The ids lie close together at the top of the 16-bit range, so a text is
// found by one index: for each id from the first on, one more than its row
// (0 for an id without a text), made from the table when compiling.
constexpr uint16_t kFirstId = kMessageTexts[0].id;
constexpr size_t kRowCount = std::size(kMessageTexts);
static_assert(kRowCount < 255, "a row number fits a byte");

// Strict ascent also makes the first row's id the smallest, on which kFirstId and the subtractions
// from it rest.
constexpr bool IdsAscend() {
  for (size_t row = 1; row < kRowCount; ++row) {
    if (kMessageTexts[row - 1].id >= kMessageTexts[row].id) return false;
  }
  return true;
}
static_assert(IdsAscend(), "the table is ordered by id, each id once");

// Covers 65441 to 65535 in 95 entries: 65441 is row 0 and puts 1 at index 0, 65488 is row 1 and
// puts 2 at index 47, and the gap between them stays 0.
constexpr std::array<uint8_t, 0x10000 - kFirstId> kRowOfId = [] {
  std::array<uint8_t, 0x10000 - kFirstId> rows{};
  for (size_t row = 0; row < kRowCount; ++row) {
    rows[kMessageTexts[row].id - kFirstId] = static_cast<uint8_t>(row + 1);
  }
  return rows;
}();

}  // namespace

std::u16string_view BuiltInText(uint16_t id) {
  // A smaller id would index before the array. No upper check is needed, since 65535 falls on the
  // last entry, 94.
  if (id < kFirstId) return {};
  const uint8_t row = kRowOfId[id - kFirstId];
  return row != 0 ? kMessageTexts[row - 1].text : std::u16string_view();
}

namespace {

// LoadResStringView where a language file may hold the text: out of line,
// so that the usual call, without a file, keeps no text of its own on the
// stack.
[[gnu::noinline]] std::u16string_view LanguageOrBuiltInText(uint16_t id) {
  std::u16string_view text;
  if (LookUpLanguageTextView(id, &text)) return text;
  return BuiltInText(id);
}

}  // namespace

std::u16string_view LoadResStringView(uint16_t id) {
  if (LanguageFileSurelyAbsent()) return BuiltInText(id);
  return LanguageOrBuiltInText(id);
}

std::u16string LoadResString(uint16_t id) {
  return std::u16string(LoadResStringView(id));
}

}  // namespace nejvetsi::runtime
